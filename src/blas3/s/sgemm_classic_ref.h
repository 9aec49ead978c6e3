// Scalar reference programs of the classic SGEMM routines: each performs, one
// element at a time, the exact sequence of single-precision roundings its
// routine fixes, and the vector members are compared with them bit for bit.
// Baseline code (namespace qvn::ref), for the tests.
//
// Every product and every sum below is one float operation (the file is
// compiled without contraction), so `x * y + z` is fl(fl(x*y) + z).
#pragma once

#include <cstdint>
#include <cstring>

namespace qvn {
namespace ref {

inline bool s_letter_n(const char* t) { return (*t & ~0x20) == 'N'; }

// op(A)(i, k) and op(B)(k, j) of the stored arrays.
struct s_ops {
  const float* a;
  int64_t lda;
  bool an;
  const float* b;
  int64_t ldb;
  bool bn;
  float A(int64_t i, int64_t k) const { return an ? a[i + k * lda] : a[k + i * lda]; }
  float B(int64_t k, int64_t j) const { return bn ? b[k + j * ldb] : b[j + k * ldb]; }
};

// Rows the def twin takes singly before its 16-byte aligned vector loops:
// -1 when the address is off the 4-byte grid (no vector loop at all).
inline int64_t s_peel(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  if (u % 4 != 0) return -1;
  return static_cast<int64_t>((16 - u % 16) % 16 / 4);
}

// ---- unpacked kernels --------------------------------------------------------------------
// Column-update form (transa N): beta step, then groups of K steps (8 while
// they fit below K4 = K & ~3, one of 4, one of 2, one of 1); in a group each
// b_t = alpha*op(B)(k+t, j) is rounded once, and every row adds its terms
// left to right onto C. Def only: in a group of 8, the rows peeled before the
// aligned 4-row loop (vector loop taken when M >= 4 and M >= p + 4) add the
// group as S_hi + S_lo.
inline void s_update_column(bool def, int64_t m, int64_t k, float alpha, const s_ops& o, int64_t j,
                            float beta, float* cj) {
  if (beta == 0.0f)
    for (int64_t i = 0; i < m; ++i) cj[i] = 0.0f;
  else if (beta != 1.0f)
    for (int64_t i = 0; i < m; ++i) cj[i] = beta * cj[i];
  const int64_t k4 = k & ~int64_t{3};
  const int64_t p = def ? s_peel(cj) : 0;
  auto group = [&](int64_t k0, int w) {
    float bt[8];
    for (int t = 0; t < w; ++t) bt[t] = alpha * o.B(k0 + t, j);
    const bool split = def && w == 8 && p > 0 && m >= 4 && m >= p + 4;
    for (int64_t i = 0; i < m; ++i) {
      if (split && i < p) {
        float lo = cj[i];
        for (int t = 0; t < 4; ++t) lo = lo + o.A(i, k0 + t) * bt[t];
        float hi = o.A(i, k0 + 4) * bt[4];
        for (int t = 5; t < 8; ++t) hi = hi + o.A(i, k0 + t) * bt[t];
        cj[i] = hi + lo;
      } else {
        float v = cj[i];
        for (int t = 0; t < w; ++t) v = v + o.A(i, k0 + t) * bt[t];
        cj[i] = v;
      }
    }
  };
  int64_t k0 = 0;
  for (; k0 + 8 <= k4; k0 += 8) group(k0, 8);
  if (k4 % 8 == 4) group(k0, 4), k0 += 4;
  if (k - k4 >= 2) group(k0, 2), k0 += 2;
  if ((k - k4) & 1) group(k0, 1);
}

// The dot forms' store.
inline void s_dot_store(float* cij, float s, float alpha, float beta) {
  *cij = beta == 0.0f ? alpha * s : beta * *cij + alpha * s;
}

// Plain ascending sum from +0.0 of p(k0) .. p(k1 - 1).
template <class P>
float s_run(const P& prod, int64_t k0, int64_t k1, float s = 0.0f) {
  for (int64_t k = k0; k < k1; ++k) s = s + prod(k);
  return s;
}

// Lanes of width L (4 or 8) over [p, e): lane l sums the terms k = p + l,
// p + l + L, ... from start[l]; returns the lane sums.
template <int L, class P>
void s_lanes(const P& prod, int64_t p, int64_t e, float* lane) {
  for (int64_t k = p; k < e; k += L)
    for (int l = 0; l < L; ++l) lane[l] = lane[l] + prod(k + l);
}

// Dot form (transa not N, transb N). Rows in quads below M4: four lanes over
// k mod 4, combined (0 + 2) + (1 + 3); the rows from M4 one by one: eight
// lanes over k mod 8, w(l) = lane l + lane l+4, combined (w0 + w2) + (w1 + w3);
// each then adds its last terms singly. The def twin first sums the p terms
// before B's column reaches a 16-byte boundary and starts lane 0 from them
// (quads when K >= p + 4, single rows when K >= p + 8); a column off the
// 4-byte grid is summed plainly.
inline float s_dot_tn(bool def, bool quad, int64_t k, const float* ai, const float* bj) {
  auto prod = [&](int64_t q) { return ai[q] * bj[q]; };
  int64_t p = def ? s_peel(bj) : 0;
  if (p < 0) return s_run(prod, 0, k);
  if (quad) {
    if (k < 4 || k < p + 4) return s_run(prod, 0, k);
    float lane[4] = {s_run(prod, 0, p), 0.0f, 0.0f, 0.0f};
    const int64_t e = k - (k - p) % 4;
    s_lanes<4>(prod, p, e, lane);
    return s_run(prod, e, k, (lane[0] + lane[2]) + (lane[1] + lane[3]));
  }
  if (k < 8 || k < p + 8) return s_run(prod, 0, k);
  float lane[8] = {s_run(prod, 0, p), 0, 0, 0, 0, 0, 0, 0};
  const int64_t e = k - (k - p) % 8;
  s_lanes<8>(prod, p, e, lane);
  float wl[4];
  for (int l = 0; l < 4; ++l) wl[l] = lane[l] + lane[l + 4];
  return s_run(prod, e, k, (wl[0] + wl[2]) + (wl[1] + wl[3]));
}

// The unpacked kernels: def = false gives sgemm_nopack_cbwr, def = true
// sgemm_nopack_def (its sums depend on where C's and B's columns lie).
inline void sgemm_nopack_ref(bool def, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                             float alpha, const float* a, int64_t lda, const float* b, int64_t ldb,
                             float beta, float* c, int64_t ldc) {
  if (n <= 0 || m <= 0) return;
  const s_ops o{a, lda, s_letter_n(ta), b, ldb, s_letter_n(tb)};
  for (int64_t j = 0; j < n; ++j) {
    float* cj = c + j * ldc;
    if (o.an) {
      s_update_column(def, m, k, alpha, o, j, beta, cj);
    } else if (o.bn) {
      const int64_t m4 = m & ~int64_t{3};
      for (int64_t i = 0; i < m; ++i)
        s_dot_store(cj + i, s_dot_tn(def, i < m4, k, a + i * lda, b + j * ldb), alpha, beta);
    } else {
      for (int64_t i = 0; i < m; ++i) {
        float s = 0.0f;
        for (int64_t q = 0; q < k; ++q) s = s + o.A(i, q) * o.B(q, j);
        s_dot_store(cj + i, s, alpha, beta);
      }
    }
  }
}

// ---- packers, scaling ----------------------------------------------------------------------
inline int64_t s_round4(int64_t k) { return (k + 3) & ~int64_t{3}; }

inline void sgemm_pack_a_ref(bool as_stored, int64_t mb, int64_t kb, const float* src, int64_t lda,
                             float* dest, float alpha) {
  const int64_t kbr = s_round4(kb);
  for (int64_t g = 0; g < mb / 8; ++g)
    for (int64_t q = 0; q < kbr; ++q)
      for (int t = 0; t < 8; ++t) {
        const int64_t r = 8 * g + t;
        dest[g * kbr * 8 + q * 8 + t] =
            q < kb ? alpha * (as_stored ? src[r + q * lda] : src[q + r * lda]) : 0.0f;
      }
}

inline void sgemm_pack_b_ref(bool as_stored, int64_t kb, int64_t nb, const float* src, int64_t ldb,
                             float* dest) {
  const int64_t kbr = s_round4(kb);
  for (int64_t g = 0; g < nb / 4; ++g)
    for (int64_t q = 0; q < kbr; ++q)
      for (int t = 0; t < 4; ++t) {
        const int64_t col = 4 * g + t;
        dest[g * kbr * 4 + q * 4 + t] = q < kb ? (as_stored ? src[q + col * ldb] : src[col + q * ldb]) : 0.0f;
      }
}

// ---- inner kernels ---------------------------------------------------------------------------
enum class s_rule { beta, beta0, add };

// One running sum per element from +0.0 over kr steps, then the rule.
inline void sgemm_kernel_ref(s_rule rule, int64_t m, int64_t n, int64_t kr, const float* pa, const float* pb,
                             float* c, int64_t ldc, float beta) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const float* as = pa + (i / 8) * 8 * kr + i % 8;
      const float* bs = pb + (j / 4) * 4 * kr + j % 4;
      float acc = 0.0f;
      for (int64_t t = 0; t < kr; ++t) acc = acc + as[8 * t] * bs[4 * t];
      float* e = c + i + j * ldc;
      *e = rule == s_rule::beta0 ? acc : rule == s_rule::beta ? acc + beta * *e : acc + *e;
    }
}

// ---- the classic driver -----------------------------------------------------------------------
// sgemm_cbwr / sgemm_def without the AMD hand-over, built from the routines
// above: rows below M8 and columns below N4 per K block (the tail of K first
// with the caller's beta, then the 112-blocks ascending with beta 1); the
// leftover rows per K block through the unpacked kernel of the twin. The
// leftover columns (SGEMV) are left to the caller: they are the SGEMV's.
inline void sgemm_classic_ref(bool def, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                              float alpha, const float* a, int64_t lda, const float* b, int64_t ldb,
                              float beta, float* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  if (alpha == 0.0f) {
    if (beta == 1.0f) return;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = beta == 0.0f ? 0.0f : beta * c[i + j * ldc];
    return;
  }
  if (m < 8 || n < 8 || k < 8)
    return sgemm_nopack_ref(def, ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  const s_ops o{a, lda, s_letter_n(ta), b, ldb, s_letter_n(tb)};
  const int64_t m8 = m & ~int64_t{7}, n4 = n & ~int64_t{3};
  const int64_t kb1 = k % 112 != 0 ? k % 112 : 112;
  auto block = [&](int64_t k0, int64_t len, bool first) {
    for (int64_t j = 0; j < n4; ++j)
      for (int64_t i = 0; i < m8; ++i) {
        float acc = 0.0f;
        for (int64_t q = k0; q < k0 + len; ++q) acc = acc + (alpha * o.A(i, q)) * o.B(q, j);
        // The zero-filled steps up to a multiple of 4 add +0.0 * +0.0.
        for (int64_t q = len; q < s_round4(len); ++q) acc = acc + 0.0f;
        float* e = c + i + j * ldc;
        if (!first || beta == 1.0f)
          *e = acc + *e;
        else
          *e = beta == 0.0f ? acc : acc + beta * *e;
      }
    if (m > m8) {
      const float* ak = o.an ? a + m8 + k0 * lda : a + k0 + m8 * lda;
      const float* bk = o.bn ? b + k0 : b + k0 * ldb;
      sgemm_nopack_ref(def, ta, tb, m - m8, n4, len, alpha, ak, lda, bk, ldb, first ? beta : 1.0f, c + m8, ldc);
    }
  };
  block(k - kb1, kb1, true);
  for (int64_t k0 = 0; k0 < k - kb1; k0 += 112) block(k0, 112, false);
}

}  // namespace ref
}  // namespace qvn
