// STRSM and STRMM of the avx and mc3 targets above their solvers: the
// variants (quick cases, option flags, alpha, level table, kernel object,
// the avx work buffer) and the two small case switches of STRMM, as
// templates over a callee policy so that one text serves both targets.
// They do no arithmetic of their own.
//
// Policy V:
//   V::avx                                   true for the avx target
//   V::beta(m, n, scale, b, ldb)             the target's SGEMM beta routine
//   V::unblocked(11 STRSM arguments)         avx: the solve without work memory
//   V::trsm_left, V::trsm_right              recursive solvers (QVN_STRSM_REC_PARAMS)
//   V::trmm_left, V::trmm_right              recursive splitters (QVN_STRMM_REC_PARAMS)
//   V::trmm_small[upper][notrans]            right-side kernels for n <= 8 (small form)
//   V::trmm_case_left[upper][notrans]        left-side case kernels (small form)
//   V::prepare(obj)                          clears and loads the kernel object
//   V::alloc(bytes, alignment), V::free(p), V::alloc_failed(p, name)
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/s/strxm_sweep.h"
#include "entry/diag.h"
#include "runtime/mem.h"

// The recursive STRSM solvers and their leaf drivers: the case flag bytes
// by address, diag, m, n, alpha (always 1.0), a, lda, b, ldb, the start
// level by value, the address of the last level index, the level table and
// the kernel object.
#define QVN_STRSM_REC_PARAMS                                                                 \
  const char *upper, const char *notrans, const char *trans_t, const char *diag,             \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a,                \
      const int64_t *lda, float *b, const int64_t *ldb, int64_t level, const int64_t *count, \
      ::qvn::strsm_level *table, ::qvn::l3_kobj<float> *obj
// The recursive STRMM splitters: the same without the kernel object.
#define QVN_STRMM_REC_PARAMS                                                                 \
  const char *upper, const char *notrans, const char *trans_t, const char *diag,             \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a,                \
      const int64_t *lda, float *b, const int64_t *ldb, int64_t level, const int64_t *count, \
      ::qvn::strsm_level *table
// The case switches: the first eleven arguments of the splitters.
#define QVN_STRMM_SWITCH_PARAMS                                                              \
  const char *upper, const char *notrans, const char *trans_t, const char *diag,             \
      const int64_t *m, const int64_t *n, const float *alpha, const float *a,                \
      const int64_t *lda, float *b, const int64_t *ldb
// The small right-side and left-side case kernels.
#define QVN_STRMM_SMALL_PARAMS                                                                \
  const char *diag, const int64_t *m, const int64_t *n, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb

QVN_STRXM_NS_BEGIN
namespace strxm_road {

using small_sig = void(QVN_STRMM_SMALL_PARAMS);

// The library's work memory, as every target's policy reaches it.
struct runtime_callees {
  static void* alloc(uint64_t bytes, int32_t alignment) { return mem_buffer_alloc(bytes, alignment); }
  static void free(void* p) { mem_buffer_free_call(p); }
  static void free_call(void* p) { mem_buffer_free_call(p); }
  static int32_t alloc_failed(const void* p, const char* name) { return ::qvn::alloc_failed(p, name); }
};

// The road's level table (levels 0 .. *count) as the three-word records of
// the STRMM splitters.
struct split_table {
  strmm_split_level levels[3];
  split_table(const strsm_level* t, const int64_t* count) {
    for (int64_t i = 0; i <= *count && i < 3; ++i) levels[i] = {t[i].blk_m, t[i].blk_n, t[i].order};
  }
};

inline bool letter(const char* p, char up) { return (*p & 0xDF) == up; }
inline uintptr_t up_to(uintptr_t x, uintptr_t unit) { return (x + unit - 1) & ~(unit - 1); }

struct flags {
  char upper, notrans, trans_t;
  bool left;
};
inline flags decode(const char* side, const char* uplo, const char* transa) {
  return {static_cast<char>(letter(uplo, 'U')), static_cast<char>(letter(transa, 'N')),
          static_cast<char>(letter(transa, 'T')), letter(side, 'L')};
}

// Fills levels 0..count of the table from per-level block lists.
inline void fill(strsm_level* t, int64_t count, const int64_t* bm, const int64_t* bn,
                 int64_t order) {
  for (int64_t i = 0; i <= count; ++i) {
    t[i] = strsm_level{};
    t[i].blk_m = bm[i];
    t[i].blk_n = bn[i];
    t[i].order = order;
  }
}
// First level whose block the problem reaches: side left M >= blk_m, side
// right N > blk_n; 0 when none does.
inline int64_t start_level(const strsm_level* t, int64_t count, bool left, int64_t mm, int64_t nn) {
  for (int64_t i = 0; i <= count; ++i)
    if (left ? mm >= t[i].blk_m : nn > t[i].blk_n) return i;
  return 0;
}

// The avx STRSM table (count 1).
inline void trsm_table_avx(strsm_level* t, bool left, bool notrans, int64_t mm, int64_t nn) {
  if (left) {
    const int64_t bm[2][2] = {{512, 512}, {256, 256}}, big[2] = {1024, 256}, bn[2] = {1024, 1024};
    fill(t, 1, mm < 512 ? bm[0] : mm < 8192 ? bm[1] : big, bn, notrans ? 0 : 1);
    return;
  }
  const int64_t bm[2] = {1024, 1024};
  int64_t bn[2];
  if (nn < 512) bn[0] = 512, bn[1] = 512;
  else if (nn < 1024) bn[0] = 256, bn[1] = 256;
  else if (nn < 4096) bn[0] = 256, bn[1] = 64;
  else if (nn < 8192 && mm < 400) bn[0] = 256, bn[1] = 64;
  else bn[0] = 1024, bn[1] = 256;
  fill(t, 1, bm, bn, notrans ? 1 : 0);
}
// The mc3 STRSM table (count 2).
inline void trsm_table_mc3(strsm_level* t, bool left, bool notrans, int64_t nn) {
  if (left) {
    const int64_t bm[3] = {256, 64, 16}, bn[3] = {1000, 1000, 1000};
    fill(t, 2, bm, bn, notrans ? 0 : 1);
    return;
  }
  const int64_t bm[3] = {-1, -1, -1}, bn[3] = {nn >= 2000 ? 256 : 128, 64, 16};
  fill(t, 2, bm, bn, notrans ? 1 : 0);
}
// The STRMM table of both targets (count 2).
inline void trmm_table(strsm_level* t, bool left, bool notrans) {
  const int64_t lm[3] = {256, 64, 16}, ln[3] = {1000, 1000, 1000};
  const int64_t rm[3] = {-1, -1, -1}, rn[3] = {256, 64, 16};
  if (left) fill(t, 2, lm, ln, notrans ? 0 : 1);
  else fill(t, 2, rm, rn, notrans ? 1 : 0);
}

// Bytes of the avx STRSM work buffer for the level-1 triangle block b, and
// the size u of its first area.
inline int64_t trsm_avx_area_a(int64_t b) {
  const int64_t o = (b + 3) / 4 * 4, t = (b / 2 + 2 + 7) / 8 * 8;
  return 4 * t * o;
}
inline int64_t trsm_avx_buffer_bytes(int64_t b) {
  return 512 * ((b + 3) / 4 * 4) + trsm_avx_area_a(b) + 16384;
}

}  // namespace strxm_road

template <class V>
void strsm_road(QVN_STRXM_ARGS) {
  using namespace strxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0f) {
    V::beta(m, n, alpha, b, ldb);
    return;
  }
  const flags f = decode(side, uplo, transa);
  strsm_level table[3];
  int64_t count;
  if (V::avx) {
    count = 1;
    trsm_table_avx(table, f.left, f.notrans != 0, mm, nn);
  } else {
    count = 2;
    trsm_table_mc3(table, f.left, f.notrans != 0, nn);
  }
  void* buf = nullptr;
  if (V::avx) {
    const int64_t blk = f.left ? table[1].blk_m : table[1].blk_n;
    buf = V::alloc(static_cast<uint64_t>(trsm_avx_buffer_bytes(blk)), 128);
    if (V::alloc_failed(buf, "STRSM")) {
      V::unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
      return;
    }
    const uintptr_t wa = up_to(reinterpret_cast<uintptr_t>(buf), 4096);
    const uintptr_t wb = up_to(wa + static_cast<uintptr_t>(trsm_avx_area_a(blk)), 4096);
    for (int64_t i = 0; i <= count; ++i) {
      table[i].work_a = reinterpret_cast<float*>(wa);
      table[i].work_b = reinterpret_cast<float*>(wb);
    }
  }
  l3_kobj<float> obj;
  V::prepare(&obj);
  if (*alpha != 1.0f) V::beta(m, n, alpha, b, ldb);
  if (!V::avx) obj.strategy = strategy_nkm_pack_a;
  static const float one = 1.0f;
  const int64_t start = start_level(table, count, f.left, mm, nn);
  if (f.left)
    V::trsm_left(&f.upper, &f.notrans, &f.trans_t, diag, m, n, &one, a, lda, b, ldb, start,
                 &count, table, &obj);
  else
    V::trsm_right(&f.upper, &f.notrans, &f.trans_t, diag, m, n, &one, a, lda, b, ldb, start,
                  &count, table, &obj);
  if (V::avx) V::free(buf);
}

template <class V>
void strmm_road(QVN_STRXM_ARGS) {
  using namespace strxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0f) {
    V::beta(m, n, alpha, b, ldb);
    return;
  }
  const flags f = decode(side, uplo, transa);
  strsm_level table[3];
  const int64_t count = 2;
  static const float one = 1.0f;
  if (f.left) {
    if (*alpha != 1.0f) V::beta(m, n, alpha, b, ldb);
    trmm_table(table, true, f.notrans != 0);
    V::trmm_left(&f.upper, &f.notrans, &f.trans_t, diag, m, n, &one, a, lda, b, ldb,
                 start_level(table, count, true, mm, nn), &count, table);
    return;
  }
  if (nn <= 8) {
    V::trmm_small[f.upper != 0][f.notrans != 0](diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  trmm_table(table, false, f.notrans != 0);
  V::trmm_right(&f.upper, &f.notrans, &f.trans_t, diag, m, n, alpha, a, lda, b, ldb,
                start_level(table, count, false, mm, nn), &count, table);
}

// The left switch: the case kernel by the two flags, always with alpha 1.0.
template <class V>
void strmm_leaf_left_switch(QVN_STRMM_SWITCH_PARAMS) {
  (void)trans_t, (void)alpha;
  static const float one = 1.0f;
  V::trmm_case_left[*upper != 0][*notrans != 0](diag, m, n, &one, a, lda, b, ldb);
}
// The right switch: the small kernel by the two flags, alpha handed on.
template <class V>
void strmm_right_small_switch(QVN_STRMM_SWITCH_PARAMS) {
  (void)trans_t;
  return V::trmm_small[*upper != 0][*notrans != 0](diag, m, n, alpha, a, lda, b, ldb);
}

// ---- the mc target ----------------------------------------------------------------------
// Policy M:
//   M::beta(m, n, scale, b, ldb)
//   M::trsm_unblocked, M::trmm_unblocked       (11 arguments)
//   M::trsm_rec_left[upper][notrans], M::trmm_rec_left[upper][notrans]
//                                              (diag, m, n, a, lda, b, ldb)
//   M::trsm_panel[upper][notrans], M::trmm_panel[upper][notrans]
//                                              (diag, m, w, alpha, a, lda, b, ldb, obj)
//   M::trsm_case[upper][notrans], M::trmm_case[upper][notrans]   (small form)
//   M::kobj_clear(obj), M::load_row(row, obj), M::set_blocks(mb, nb, kb, obj)
//   M::gemm                                    the blocked SGEMM driver of the target
//   M::alloc_failed(p, name), M::free_call(p)
#define QVN_STRXM_MC_SOLVER_PARAMS                                                          \
  const char *diag, const int64_t *m, const int64_t *n, const float *a, const int64_t *lda, \
      float *b, const int64_t *ldb
#define QVN_STRXM_MC_PANEL_PARAMS                                                          \
  const char *diag, const int64_t *m, const int64_t *w, const float *alpha, const float *a, \
      const int64_t *lda, float *b, const int64_t *ldb, ::qvn::l3_kobj<float> *obj

namespace strxm_road {

// Prepares the side-right kernel object of the mc target with the row
// block rows (1024 for STRSM, 512 for STRMM) and K block 128, sizes and
// takes its packed-A area; returns the raw buffer (null when refused).
template <class M>
void* mc_right_object(l3_kobj<float>* obj, int64_t rows) {
  M::load_row(0, obj);
  M::set_blocks(rows, 0, 128, obj);
  const int64_t mb = rows, nb = 0, kb = 128;
  obj->block_clip(work_a, clip_to_problem, &mb, &nb, &kb, obj);
  void* raw = nullptr;
  obj->work_alloc(work_a, &raw, obj);
  return raw;
}

}  // namespace strxm_road

template <class M>
void strsm_road_mc(QVN_STRXM_ARGS) {
  using namespace strxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  l3_kobj<float> obj;
  M::kobj_clear(&obj);
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0f) {
    M::beta(m, n, alpha, b, ldb);
    return;
  }
  const flags f = decode(side, uplo, transa);
  const bool up = f.upper != 0, nt = f.notrans != 0;
  if (f.left) {
    if (*alpha != 1.0f) M::beta(m, n, alpha, b, ldb);
    M::trsm_rec_left[up][nt](diag, m, n, a, lda, b, ldb);
    M::free_call(nullptr);
    return;
  }
  void* raw = mc_right_object<M>(&obj, 1024);
  if (M::alloc_failed(raw, "STRSM")) {
    M::trsm_unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (nn <= 8) {
    M::trsm_case[up][nt](diag, m, n, alpha, a, lda, b, ldb);
    M::free_call(raw);
    return;
  }
  // Panels of 128 columns in the order of the solve (op(A) upper: from the
  // left). alpha is folded into the first panel: its solve, and as beta the
  // first update of every other column; later panels run with 1.0.
  const bool forward = up == nt;
  const int64_t la = *lda, lb = *ldb;
  static const float minus_one = -1.0f;
  const char* t = nt ? "N" : "T";
  float fac = *alpha;
  strxm_sweep::series(nn, 128, !forward, [&](int64_t d, int64_t w) {
    for (int64_t r = 0; r < mm; r += 1024) {
      const int64_t rows = mm - r < 1024 ? mm - r : 1024;
      M::trsm_panel[up][nt](diag, &rows, &w, &fac, a + d + d * la, lda, b + r + d * lb, ldb,
                            &obj);
      bool packed = false;
      auto ahead = [&](int64_t k, int64_t wk) {
        if (!packed) {
          obj.pack_a_n(&rows, &w, b + r + d * lb, ldb, obj.a_pack, &obj.a_stride, &minus_one);
          packed = true;
        }
        M::set_blocks(0, 0, 0, &obj);
        const float* ablk = nt ? a + d + k * la : a + k + d * la;
        M::gemm("N", t, &rows, &wk, &w, &minus_one, obj.a_pack, &obj.a_stride, ablk, lda, &fac,
                b + r + k * lb, ldb, strategy_n_given_a, &obj);
      };
      if (forward) {
        for (int64_t k = d + w; k < nn; k += 128) ahead(k, nn - k < 128 ? nn - k : 128);
      } else {
        for (int64_t e = d; e > 0; e -= 128) {
          const int64_t wk = e < 128 ? e : 128;
          ahead(e - wk, wk);
        }
      }
    }
    fac = 1.0f;
  });
  M::free_call(raw);
}

template <class M>
void strmm_road_mc(QVN_STRXM_ARGS) {
  using namespace strxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  l3_kobj<float> obj;
  M::kobj_clear(&obj);
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0f) {
    M::beta(m, n, alpha, b, ldb);
    return;
  }
  const flags f = decode(side, uplo, transa);
  const bool up = f.upper != 0, nt = f.notrans != 0;
  if (f.left) {
    if (*alpha != 1.0f) M::beta(m, n, alpha, b, ldb);
    M::trmm_rec_left[up][nt](diag, m, n, a, lda, b, ldb);
    M::free_call(nullptr);
    return;
  }
  void* raw = mc_right_object<M>(&obj, 512);
  if (M::alloc_failed(raw, "STRMM")) {
    M::trmm_unblocked(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (nn <= 8) {
    M::trmm_case[up][nt](diag, m, n, alpha, a, lda, b, ldb);
    M::free_call(raw);
    return;
  }
  // Panels of 128 columns, walked so that the panels still to be read keep
  // their input values (op(A) upper: from the right). Before a panel's own
  // product, alpha times its unchanged values is packed once per row block
  // and added into every panel already passed.
  const bool backward = up == nt;
  const int64_t la = *lda, lb = *ldb;
  static const float one = 1.0f;
  const char* t = nt ? "N" : "T";
  strxm_sweep::series(nn, 128, backward, [&](int64_t d, int64_t w) {
    // The panels passed so far are whole (the short panel comes last), in
    // walking order: from column 0 forward, from the right edge backward.
    const bool any_passed = backward ? d + w < nn : d > 0;
    if (any_passed) {
      for (int64_t r = 0; r < mm; r += 512) {
        const int64_t rows = mm - r < 512 ? mm - r : 512;
        obj.pack_a_n(&rows, &w, b + r + d * lb, ldb, obj.a_pack, &obj.a_stride, alpha);
        auto add_into = [&](int64_t k) {
          const int64_t wk = 128;
          M::set_blocks(0, 0, 0, &obj);
          const float* ablk = nt ? a + d + k * la : a + k + d * la;
          M::gemm("N", t, &rows, &wk, &w, alpha, obj.a_pack, &obj.a_stride, ablk, lda, &one,
                  b + r + k * lb, ldb, strategy_n_given_a, &obj);
        };
        if (backward)
          for (int64_t k = nn - 128; k >= d + w; k -= 128) add_into(k);
        else
          for (int64_t k = 0; k < d; k += 128) add_into(k);
      }
    }
    M::trmm_panel[up][nt](diag, m, &w, alpha, a + d + d * la, lda, b + d * lb, ldb, &obj);
  });
  M::free_call(raw);
}

QVN_STRXM_NS_END
