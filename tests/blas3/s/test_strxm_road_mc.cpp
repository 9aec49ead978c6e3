// The STRSM and STRMM variants of the mc target, run end to end over
// stand-ins that compute (plain-loop solvers, products, packing and SGEMM):
// the walk over panels of 128 columns, the row blocks (1024 for STRSM, 512
// for STRMM), the blocks of A each update reads, and alpha entering every
// element once must give the right result in every case, with and without
// the work buffer; small triangles go to the case kernels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "blas3/s/strxm_road.h"
#include "strxm_reference.h"
#include "strxm_test_util.h"

namespace test_strxm_road_mc {

namespace {

using namespace strxm_test;

bool g_refuse = false;
int g_case_calls = 0, g_panel_calls = 0, g_frees = 0;
void* g_raw = nullptr;

bool is_upper(const char* u) { return (*u & 0xDF) == 'U'; }

struct mc_stand_ins {
  static void beta(QVN_GEMM_BETA_PARAMS(float)) {
    for (int64_t j = 0; j < *n; ++j)
      for (int64_t i = 0; i < *m; ++i)
        c[i + j * *ldc] = *beta == 0.0f ? 0.0f : *beta * c[i + j * *ldc];
  }
  static void trsm_unblocked(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb) {
    strxm_ref::trsm_plain((*side & 0xDF) == 'L', is_upper(uplo), (*transa & 0xDF) != 'N',
                          *diag == 'N', false, *m, *n, *alpha, a, *lda, b, *ldb);
  }
  static void trmm_unblocked(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* m, const int64_t* n,
                             const float* alpha, const float* a, const int64_t* lda, float* b,
                             const int64_t* ldb) {
    if ((*side & 0xDF) == 'L') return;  // the variant never sends side L here
    strxm_ref::trmm_right(is_upper(uplo), (*transa & 0xDF) != 'N', *diag == 'U', *m, *n, *alpha,
                          a, *lda, b, *ldb);
  }
  // [upper][notrans] tables of solvers that know their case.
  template <bool Up, bool Nt>
  static void trsm_rec(QVN_STRXM_MC_SOLVER_PARAMS) {
    strxm_ref::trsm_plain(true, Up, !Nt, *diag == 'N', false, *m, *n, 1.0f, a, *lda, b, *ldb);
  }
  template <bool Up, bool Nt>
  static void trmm_rec(QVN_STRXM_MC_SOLVER_PARAMS) {
    const auto k = Nt ? (Up ? strxm_ref::lkind::upper_n : strxm_ref::lkind::lower_n)
                      : (Up ? strxm_ref::lkind::upper_t : strxm_ref::lkind::lower_t);
    strxm_ref::trmm_left(k, false, *diag == 'U', *m, *n, 1.0f, a, *lda, b, *ldb);
  }
  template <bool Up, bool Nt>
  static void trsm_panel(QVN_STRXM_MC_PANEL_PARAMS) {
    (void)obj;
    ++g_panel_calls;
    strxm_ref::trsm_plain(false, Up, !Nt, *diag == 'N', false, *m, *w, *alpha, a, *lda, b, *ldb);
  }
  template <bool Up, bool Nt>
  static void trmm_panel(QVN_STRXM_MC_PANEL_PARAMS) {
    (void)obj;
    ++g_panel_calls;
    strxm_ref::trmm_right(Up, !Nt, *diag == 'U', *m, *w, *alpha, a, *lda, b, *ldb);
  }
  template <bool Up, bool Nt>
  static void trsm_small(QVN_STRMM_SMALL_PARAMS) {
    ++g_case_calls;
    strxm_ref::trsm_plain(false, Up, !Nt, *diag == 'N', false, *m, *n, *alpha, a, *lda, b, *ldb);
  }
  template <bool Up, bool Nt>
  static void trmm_small(QVN_STRMM_SMALL_PARAMS) {
    ++g_case_calls;
    strxm_ref::trmm_right(Up, !Nt, *diag == 'U', *m, *n, *alpha, a, *lda, b, *ldb);
  }
#define QVN_TABLE(sig, fn) \
  static constexpr sig* fn##_t[2][2] = {{&fn<false, false>, &fn<false, true>}, {&fn<true, false>, &fn<true, true>}};
  using solver_sig = void(QVN_STRXM_MC_SOLVER_PARAMS);
  using panel_sig = void(QVN_STRXM_MC_PANEL_PARAMS);
  QVN_TABLE(solver_sig, trsm_rec)
  QVN_TABLE(solver_sig, trmm_rec)
  QVN_TABLE(panel_sig, trsm_panel)
  QVN_TABLE(panel_sig, trmm_panel)
  QVN_TABLE(qvn::strxm_road::small_sig, trsm_small)
  QVN_TABLE(qvn::strxm_road::small_sig, trmm_small)
#undef QVN_TABLE
  static constexpr auto& trsm_rec_left = trsm_rec_t;
  static constexpr auto& trmm_rec_left = trmm_rec_t;
  static constexpr auto& trsm_panel_ = trsm_panel_t;
  static constexpr auto& trsm_case = trsm_small_t;
  static constexpr auto& trmm_case = trmm_small_t;

  // The kernel object: a plain column-major packed area of 1024 rows; the
  // blocked SGEMM below reads it as strategy 8 does (scale already in A).
  static int32_t clip(int32_t, int32_t, const int64_t*, const int64_t*, const int64_t*,
                      qvn::l3_kobj<float>*) {
    return 0;
  }
  static int32_t work(int32_t, void** raw, qvn::l3_kobj<float>* obj) {
    *raw = g_refuse ? nullptr : std::malloc(sizeof(float) * 1024 * 128);
    g_raw = *raw;
    obj->a_pack = static_cast<float*>(*raw);
    obj->a_stride = 1024;
    return 0;
  }
  static void pack(QVN_L3_PACK_PARAMS(float)) {
    for (int64_t j = 0; j < *cols; ++j)
      for (int64_t i = 0; i < *rows; ++i) dst[i + j * *stride] = *alpha * src[i + j * *ld];
  }
  static void kobj_clear(qvn::l3_kobj<float>* obj) { *obj = qvn::l3_kobj<float>{}; }
  static void load_row(int32_t, qvn::l3_kobj<float>* obj) {
    obj->block_clip = &clip;
    obj->work_alloc = &work;
    obj->pack_a_n = &pack;
  }
  static void set_blocks(int64_t, int64_t, int64_t, qvn::l3_kobj<float>*) {}
  static int32_t gemm(QVN_GEMM_PARAMS(float), int32_t strategy, qvn::l3_kobj<float>* obj) {
    (void)strategy, (void)obj, (void)transa;
    const bool tb = (*transb & 0xDF) != 'N';
    for (int64_t j = 0; j < *n; ++j)
      for (int64_t i = 0; i < *m; ++i) {
        float s = 0.0f;
        for (int64_t q = 0; q < *k; ++q)
          s += a[i + q * *lda] * (tb ? b[j + q * *ldb] : b[q + j * *ldb]);
        // Strategy 8: A was packed with its scale; alpha is only tested.
        c[i + j * *ldc] = *beta * c[i + j * *ldc] + (*alpha == 0.0f ? 0.0f : s);
      }
    return 0;
  }
  static int32_t alloc_failed(const void* p, const char*) { return p == nullptr; }
  static void free_call(void* p) {
    if (p) ++g_frees;
    std::free(p);
  }
};
struct mc_v : mc_stand_ins {
  static constexpr auto& trsm_panel = trsm_panel_t;
  static constexpr auto& trmm_panel = trmm_panel_t;
};

void call(void (*f)(QVN_STRXM_ARGS), const opcase& c, const block& a, block& b, float alpha) {
  const char s[2] = {c.side, 0}, u[2] = {c.uplo, 0}, t[2] = {c.trans, 0}, d[2] = {c.diag, 0};
  const int64_t m = b.m, n = b.n, lda = a.ld, ldb = b.ld;
  f(s, u, t, d, &m, &n, &alpha, a.p, &lda, b.p, &ldb, 1, 1, 1, 1);
}

TEST(StrxmRoadMc, EveryCaseSolvesAndMultiplies) {
  const struct { int64_t m, n; } shapes[] = {{5, 8}, {7, 9}, {9, 129}, {1025, 20}, {513, 300}};
  for (bool refuse : {false, true})
    for (const opcase& c : all_cases())
      for (const auto& s : shapes) {
        const int64_t k = c.side == 'L' ? s.m : s.n;
        if (k > 300) continue;
        const block a = triangle(k, c.uplo == 'U', c.diag == 'U', k + 1);
        block b0(s.m, s.n, s.m + 1);
        fill_mixed(b0);
        for (float alpha : {1.0f, 2.0f}) {
          const double tol = 16.0 * static_cast<double>(k + 8) * std::ldexp(1.0, -24);
          g_refuse = refuse;
          g_case_calls = g_panel_calls = g_frees = 0;
          block x = copy_of(b0, s.m + 1);
          call(qvn::strsm_road_mc<mc_v>, c, a, x, alpha);
          const std::string what = std::string(c.side == 'L' ? "L" : "R") + c.uplo + c.trans +
                                   c.diag + " m=" + std::to_string(s.m) + " n=" +
                                   std::to_string(s.n) + (refuse ? " no buffer" : "");
          EXPECT_LE(worst_error(c, a, b0, x, alpha, true), tol) << "strsm " << what;
          if (c.side == 'R' && !refuse) {
            EXPECT_EQ(g_case_calls, s.n <= 8 ? 1 : 0) << what;
            EXPECT_EQ(g_frees, 1) << what;  // the buffer goes back, also after a case kernel
          }
          block y = copy_of(b0, s.m + 1);
          call(qvn::strmm_road_mc<mc_v>, c, a, y, alpha);
          EXPECT_LE(worst_error(c, a, b0, y, alpha, false), tol) << "strmm " << what;
        }
        g_refuse = false;
      }
}

TEST(StrxmRoadMc, AlphaZeroReadsNoA) {
  for (const opcase& c : all_cases()) {
    const block a(20, 20, 20, 0, NAN);
    for (auto f : {qvn::strsm_road_mc<mc_v>, qvn::strmm_road_mc<mc_v>}) {
      block b(20, 20, 20);
      fill_mixed(b);
      call(f, c, a, b, 0.0f);
      bool zero = true;
      for (int64_t j = 0; j < 20; ++j)
        for (int64_t i = 0; i < 20; ++i) zero &= b(i, j) == 0.0f;
      EXPECT_TRUE(zero) << c.side << c.uplo << c.trans << c.diag;
    }
  }
}

}  // namespace

}  // namespace test_strxm_road_mc
