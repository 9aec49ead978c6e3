// The six side-R CTRMM kernels of the avx target for triangles of order at
// most 8, from one template over the triangle and the op.
//
// Written out, new B(:, j) = sum over k of B(:, k)*t(k, j), with t(k, j) =
// op(A)(k, j)*alpha (op(A)(k, j) itself when alpha is exactly one) and k
// running over the column of op(A) that is inside the triangle. Every sum
// runs in increasing k, strictly from the left; the diagonal term takes its
// place in that order (first when op(A) is lower triangular, last when it
// is upper). With a unit diagonal the diagonal term is alpha*B(r, j), or
// B(r, j) itself with no product when alpha is one, and then one column
// (0 or n-1) keeps its value and is never written.
//
// Each row block reads all n columns before it writes any, so the product
// is formed in place. The multipliers are formed once per call; a product
// t*b on a vector of complex values is (t.re*b) addsub (t.im*swap(b)), the
// same bits as the scalar form for every lane, so the 4-row, 2-row and
// one-row steps give every row the same result.

#include "blas1/level1.h"
#include "blas1/level1_entry.h"
#include "blas3/c/avx/ctrmm_avx.h"
#include "blas3/c/avx/ctrmm_avx_common.h"
#include "simd/ops_complex.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrmm_right_small_impl {
namespace {

using namespace ctrmm_avx_detail;

// Multipliers as float pairs, indexed [k][j] (the row of B's column k that
// feeds result column j).
template <int N>
struct coefs {
  float re[N][N], im[N][N];
};

// One block of rows: all N columns read first, then the result columns
// written in increasing order. Plain: unit diagonal and alpha one.
template <class IO, class Cs, int N, bool Plain>
QVN_SIMD_INLINE void row_step(const coefs<N>& t, float* bp, int64_t ldb) {
  using V = typename IO::V;
  V x[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k) x[k] = IO::load(bp + 2 * k * ldb);
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    if (Plain && j == Cs::kept(N)) continue;
    V acc{};
    for (int k = Cs::lo(j); k <= Cs::hi(j, N); ++k) {
      const V term = (Plain && k == j) ? x[k]
                                       : cmul_bcast(IO::bcast(t.re[k][j]), IO::bcast(t.im[k][j]), x[k]);
      acc = k == Cs::lo(j) ? term : simd::add(acc, term);
    }
    IO::store(bp + 2 * j * ldb, acc);
  }
}

template <class Cs, int N, bool Plain>
QVN_OUT_OF_LINE void rows(const coefs<N>& t, int64_t m, float* b, int64_t ldb) {
  int64_t r = 0;
  if (N == 2) {
    for (; m - r >= 8; r += 8) {
      row_step<io4, Cs, N, Plain>(t, b + 2 * r, ldb);
      row_step<io4, Cs, N, Plain>(t, b + 2 * (r + 4), ldb);
    }
    for (; m - r >= 2; r += 2) row_step<io2, Cs, N, Plain>(t, b + 2 * r, ldb);
  } else {
    for (; m - r >= 4; r += 4) row_step<io4, Cs, N, Plain>(t, b + 2 * r, ldb);
  }
  for (; r < m; ++r) row_step<io1, Cs, N, Plain>(t, b + 2 * r, ldb);
}

template <class Cs, int N>
void unrolled(bool nonunit, bool one, const cx& al, const float* a, int64_t lda, int64_t m,
              float* b, int64_t ldb) {
  coefs<N> t;
  for (int j = 0; j < N; ++j)
    for (int k = Cs::lo(j); k <= Cs::hi(j, N); ++k) {
      cx v;
      if (k == j) {
        if (!nonunit) {
          if (one) continue;
          v = al;
        } else {
          v = one ? Cs::elem(a, lda, k, j) : cmul(Cs::elem(a, lda, k, j), al);
        }
      } else {
        v = one ? Cs::elem(a, lda, k, j) : cmul(Cs::elem(a, lda, k, j), al);
      }
      t.re[k][j] = v.re;
      t.im[k][j] = v.im;
    }
  if (m <= 0) return;
  if (!nonunit && one) rows<Cs, N, true>(t, m, b, ldb);
  else rows<Cs, N, false>(t, m, b, ldb);
}

// Orders above 8 (no caller passes them): one column of B at a time, each
// first added (times its multipliers) into the columns it feeds that are
// still unchanged, then scaled by its own factor; a factor exactly one
// leaves the column as it is. Every multiplier is formed with alpha, alpha
// one included. A result element thus starts from its diagonal term and
// adds the others walking away from the diagonal.
template <class Cs>
void general(bool nonunit, const cx& al, const float* a, int64_t lda, int64_t m, int64_t n,
             float* b, int64_t ldb) {
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  auto step = [&](int64_t k) {
    // Columns j that column k feeds (other than itself).
    const int64_t j0 = Cs::op_upper ? k + 1 : 0, j1 = Cs::op_upper ? n : k;
    for (int64_t j = j0; j < j1; ++j) {
      const cx t = cmul(Cs::elem(a, lda, static_cast<int>(k), static_cast<int>(j)), al);
      for (int64_t i = 0; i < m; ++i) store(B(i, j), add(load(B(i, j)), cmul(t, load(B(i, k)))));
    }
    const cx s = nonunit ? cmul(Cs::elem(a, lda, static_cast<int>(k), static_cast<int>(k)), al) : al;
    if (s.re == 1.0f && s.im == 0.0f) return;
    for (int64_t i = 0; i < m; ++i) store(B(i, k), cmul(s, load(B(i, k))));
  };
  if (Cs::op_upper)
    for (int64_t k = n - 1; k >= 0; --k) step(k);
  else
    for (int64_t k = 0; k < n; ++k) step(k);
}

template <class Cs>
void kernel(const char* diag, const int64_t* m_, const int64_t* n_, const float* alpha,
            const float* a, const int64_t* lda_, float* b, const int64_t* ldb_) {
  static const int64_t inc1 = 1;
  const int64_t n = *n_;
  if (n <= 0) return;
  const bool nonunit = *diag == 'N' || *diag == 'n';
  const cx al = load(alpha);
  const bool one = al.re == 1.0f && al.im == 0.0f;
  const int64_t m = *m_, lda = *lda_, ldb = *ldb_;
  switch (n) {
    case 1: {
      if (nonunit) {
        const cx a00 = Cs::elem(a, lda, 0, 0);
        const cx s = one ? a00 : cmul(a00, al);
        cscal_avx(m_, &s.re, b, &inc1);
      } else if (!one) {
        const cx s = al;
        cscal_avx(m_, &s.re, b, &inc1);
      }
      return;
    }
    case 2:
      if (!nonunit && one) {
        // One column update: the column fed by the other one.
        const int src = Cs::op_upper ? 0 : 1, dst = 1 - src;
        const cx s = Cs::elem(a, lda, src, dst);
        caxpy_front(m_, &s.re, b + 2 * src * ldb, &inc1, b + 2 * dst * ldb, &inc1);
        return;
      }
      return unrolled<Cs, 2>(nonunit, one, al, a, lda, m, b, ldb);
    case 3: return unrolled<Cs, 3>(nonunit, one, al, a, lda, m, b, ldb);
    case 4: return unrolled<Cs, 4>(nonunit, one, al, a, lda, m, b, ldb);
    case 5: return unrolled<Cs, 5>(nonunit, one, al, a, lda, m, b, ldb);
    case 6: return unrolled<Cs, 6>(nonunit, one, al, a, lda, m, b, ldb);
    case 7: return unrolled<Cs, 7>(nonunit, one, al, a, lda, m, b, ldb);
    case 8: return unrolled<Cs, 8>(nonunit, one, al, a, lda, m, b, ldb);
    default: return general<Cs>(nonunit, al, a, lda, m, n, b, ldb);
  }
}

}  // namespace
}  // namespace ctrmm_right_small_impl

void ctrmm_right_small_upper_n_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<true, op_n>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_right_small_lower_n_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<false, op_n>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_right_small_upper_t_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<true, op_t>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_right_small_lower_t_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<false, op_t>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_right_small_upper_c_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<true, op_c>>(QVN_CTRMM_SMALL_FWD);
}
void ctrmm_right_small_lower_c_avx(QVN_CTRMM_SMALL_ARGS) {
  using namespace ctrmm_right_small_impl;
  kernel<tri_case<false, op_c>>(QVN_CTRMM_SMALL_FWD);
}

QVN_TARGET_NS_END
