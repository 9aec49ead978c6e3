// The avx target's side-L DTRMM leaf: B := op(T)*B for one diagonal block T
// of at most 64 rows, by packing the largest part of T whose order is a
// multiple of 4 into 4-row panels of an upper triangle (op(T) lower is
// stored with rows and columns reversed), multiplying it into B four
// columns at a time, adding the coupling with the other rows by the
// unpacked DGEMM and leaving those rows and the last columns to the
// unblocked DTRMM.
#include <immintrin.h>

#include "blas3/d/avx/dtrmm_avx_kernels.h"
#include "blas3/d/dgemm.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

// Local row r of the block: row r of B downward (Down) or row -r upward.
template <bool Down>
QVN_SIMD_INLINE int64_t brow(int64_t r) {
  return Down ? r : -r;
}

// B := T*B for the m local rows and n/4 groups of four columns. T's panel q:
// the diagonal block as six pairs (T00, -), (T01, T11), (T02, T12), (T22, -),
// (T03, T13), (T23, T33), then T(4q..4q+3, s) for s past the block. Rows 4q
// and 4q+2 start from their diagonal term (b itself when unit), rows 4q+1
// and 4q+3 from +0 with the diagonal as an ordinary term; then the terms in
// increasing s.
template <bool Down>
void packmul(const int64_t* m_, const int64_t* n_, const double* packed, double* work, double* b,
             const int64_t* ldb_, const int64_t* unit_) {
  const int64_t m = *m_, n = *n_, ldb = *ldb_;
  const bool unit = *unit_ != 0;
  if (n < 4) return;
  for (int64_t c0 = 0; c0 + 4 <= n; c0 += 4) {
    double* bc = b + c0 * ldb;
    // Each value twice, so one aligned load gives it to both lanes.
    for (int64_t r = 0; r < m; ++r)
      for (int c = 0; c < 4; ++c) {
        const double x = bc[brow<Down>(r) + c * ldb];
        work[8 * r + 2 * c] = x;
        work[8 * r + 2 * c + 1] = x;
      }
    const double* t = packed;
    for (int64_t q = 0; q < m / 4; ++q) {
      const int64_t r0 = 4 * q;
      const double* w = work + 8 * r0;  // rows r0 .. r0+3, 8 doubles each
      __m128d lo[4], hi[4];             // rows (r0, r0+1) and (r0+2, r0+3), per column
      const __m128d p01 = _mm_load_pd(t + 2), p02 = _mm_load_pd(t + 4);
      const __m128d p03 = _mm_load_pd(t + 8), p23 = _mm_load_pd(t + 10);
      for (int c = 0; c < 4; ++c) {
        const __m128d b0 = _mm_load_pd(w + 2 * c), b1 = _mm_load_pd(w + 8 + 2 * c);
        const __m128d b2 = _mm_load_pd(w + 16 + 2 * c), b3 = _mm_load_pd(w + 24 + 2 * c);
        const double d0 = unit ? _mm_cvtsd_f64(b0) : t[0] * _mm_cvtsd_f64(b0);
        const double d2 = unit ? _mm_cvtsd_f64(b2) : t[6] * _mm_cvtsd_f64(b2);
        lo[c] = _mm_set_sd(d0);
        hi[c] = _mm_set_sd(d2);
        lo[c] = _mm_add_pd(lo[c], _mm_mul_pd(p01, b1));
        lo[c] = _mm_add_pd(lo[c], _mm_mul_pd(p02, b2));
        lo[c] = _mm_add_pd(lo[c], _mm_mul_pd(p03, b3));
        hi[c] = _mm_add_pd(hi[c], _mm_mul_pd(p23, b3));
      }
      const double* ts = t + 12;
      for (int64_t s = r0 + 4; s < m; ++s, ts += 4) {
        const __m128d tl = _mm_load_pd(ts), th = _mm_load_pd(ts + 2);
        for (int c = 0; c < 4; ++c) {
          const __m128d bs = _mm_load_pd(work + 8 * s + 2 * c);
          lo[c] = _mm_add_pd(lo[c], _mm_mul_pd(tl, bs));
          hi[c] = _mm_add_pd(hi[c], _mm_mul_pd(th, bs));
        }
      }
      t = ts;
      for (int c = 0; c < 4; ++c) {
        double* col = bc + c * ldb;
        _mm_storel_pd(col + brow<Down>(r0), lo[c]);
        _mm_storeh_pd(col + brow<Down>(r0 + 1), lo[c]);
        _mm_storel_pd(col + brow<Down>(r0 + 2), hi[c]);
        _mm_storeh_pd(col + brow<Down>(r0 + 3), hi[c]);
      }
    }
  }
}

}  // namespace

void dtrmm_pack_tri_avx(const char* uplo, const char* trans, const char* diag, const int64_t* n_,
                        const double* a, const int64_t* lda_, double* buf) {
  const int64_t n = *n_, lda = *lda_;
  const bool lower = *uplo == 'L' || *uplo == 'l';
  const bool notr = *trans == 'N' || *trans == 'n';
  const bool unit = *diag == 'U' || *diag == 'u';
  // W(i, j), 0-based, i <= j: the upper triangle that the kernels multiply by.
  const bool rev = lower == notr;  // op(A) lower: reversed
  auto W = [&](int64_t i, int64_t j) {
    if (rev) i = n - 1 - i, j = n - 1 - j;
    // op(A)(i, j) (or, reversed, op(A)(j', i') read as A's stored entry).
    const int64_t r = notr ? i : j, c = notr ? j : i;
    return a[r + c * lda];
  };
  auto D = [&](int64_t i) { return unit ? 1.0 : W(i, i); };
  for (int64_t q = 0; q + 4 <= n; q += 4) {
    *buf++ = D(q), *buf++ = 0.0;
    *buf++ = W(q, q + 1), *buf++ = D(q + 1);
    *buf++ = W(q, q + 2), *buf++ = W(q + 1, q + 2);
    *buf++ = D(q + 2), *buf++ = 0.0;
    *buf++ = W(q, q + 3), *buf++ = W(q + 1, q + 3);
    *buf++ = W(q + 2, q + 3), *buf++ = D(q + 3);
    for (int64_t c = q + 4; c < n; ++c)
      for (int r = 0; r < 4; ++r) *buf++ = W(q + r, c);
  }
}

void dtrmm_packmul_n_avx(const int64_t* m, const int64_t* n, const double* packed, double* work,
                         double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<true>(m, n, packed, work, b, ldb, unit);
}
void dtrmm_packmul_t_avx(const int64_t* m, const int64_t* n, const double* packed, double* work,
                         double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<false>(m, n, packed, work, b, ldb, unit);
}

void dtrmm_leaf_left_avx(const char* upper_, const char* notrans_, const char*, const char* diag,
                         const int64_t* m_, const int64_t* n_, const double* alpha,
                         const double* a, const int64_t* lda_, double* b, const int64_t* ldb_,
                         int64_t level, const int64_t*, const dtrmm_level* levels) {
  const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_;
  const bool upper = *upper_ != 0, notr = *notrans_ != 0;
  const char* ul = upper ? "U" : "L";
  const char* op = notr ? "N" : "T";
  const int64_t h = m - m % 4, f = m % 4, p = n - n % 4, r = n % 4;
  const int64_t unit = (*diag & ~0x20) != 'N';
  if (h == 0) {
    dtrmm_unblocked_avx("L", ul, op, diag, &m, &n, alpha, a, &lda, b, &ldb);
    return;
  }
  double* const tri = levels[level].tri_area;
  double* const work = levels[level].second_area;
  const double one = 1.0;
  // The packing takes the unit flag as the leaf reads it.
  const char* pdiag = unit ? "U" : "N";
  const bool op_upper = upper == notr;
  const int64_t k0 = op_upper ? 0 : f;  // first row of the packed block
  dtrmm_pack_tri_avx(ul, op, pdiag, &h, a + k0 + k0 * lda, &lda, tri);
  if (p > 0) {
    if (op_upper)
      dtrmm_packmul_n_avx(&h, &p, tri, work, b, &ldb, &unit);
    else
      dtrmm_packmul_t_avx(&h, &p, tri, work, b + (m - 1), &ldb, &unit);
    if (f > 0) {
      // The coupling of the packed rows with the other f rows (which still
      // hold their input), then the small triangle of those f rows.
      const double* ca;
      const double* sa;
      const double* src;
      double* dst;
      double* small_b;
      if (op_upper) {
        ca = notr ? a + h * lda : a + h;  // A(0:h, h:m), or A(h:m, 0:h) transposed
        src = b + h, dst = b, sa = a + h + h * lda, small_b = b + h;
      } else {
        ca = notr ? a + f : a + f * lda;  // A(f:m, 0:f), or A(0:f, f:m) transposed
        src = b, dst = b + f, sa = a, small_b = b;
      }
      qvn::avx::dgemm_nopack_avx(op, "N", &h, &p, &f, &one, ca, &lda, src, &ldb, &one, dst, &ldb);
      dtrmm_unblocked_avx("L", ul, op, diag, &f, &p, alpha, sa, &lda, small_b, &ldb);
    }
  }
  if (r > 0) dtrmm_unblocked_avx("L", ul, op, diag, &m, &r, alpha, a, &lda, b + p * ldb, &ldb);
}

QVN_TARGET_NS_END
