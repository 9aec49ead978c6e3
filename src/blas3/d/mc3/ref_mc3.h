// Scalar reference programs of the mc3 (and mc) DGEMM kernels: the exact
// sequence of roundings each kernel fixes, written element by element with
// plain doubles. Baseline code for tests; every + and * rounds on its own.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include <vector>

namespace qvn {
namespace ref {

// Pair kernels: for every element the products a(i,k)*b(k,j), k = 0 ..
// k4-1, summed from +0.0 in increasing k; then sum + C, or the sum alone.
// a(i, k) and b(k, j) are callables over the logical (unpacked) operands.
template <class A, class B>
void mc3_pair(int64_t m, int64_t n, int64_t k4, A a, B b, bool beta0, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double s = 0.0;
      for (int64_t q = 0; q < k4; ++q) s = s + a(i, q) * b(q, j);
      c[i + j * ldc] = beta0 ? s : s + c[i + j * ldc];
    }
}

// Tail kernel, one row: which columns are summed in blocks depends on the
// mode (packed B: blocks of 8, then one of 4; in place: blocks of 4) and n.
template <class A, class B>
void mc3_tail_row(int64_t n, int64_t k, A a, B b, bool packed, bool beta0, double* c, int64_t ldc) {
  int64_t blocked_cols;
  if (packed) blocked_cols = 8 * (n / 8) + ((n % 8) >= 4 ? 4 : 0);
  else blocked_cols = 4 * (n / 4);
  for (int64_t j = 0; j < n; ++j) {
    double s;
    if (j < blocked_cols) {
      const int64_t k2 = k & ~int64_t{1};
      double e = 0.0, o = 0.0;
      for (int64_t q = 0; q < k2; q += 2) e = e + a(q) * b(q, j);
      for (int64_t q = 1; q < k2; q += 2) o = o + a(q) * b(q, j);
      s = e + o;
      if (k & 1) s = s + a(k - 1) * b(k - 1, j);
    } else {
      const int64_t k8 = k & ~int64_t{7};
      s = 0.0;
      if (k8 > 0) {
        double t[8];
        for (int r = 0; r < 8; ++r) {
          t[r] = 0.0;
          for (int64_t q = r; q < k8; q += 8) t[r] = t[r] + a(q) * b(q, j);
        }
        s = ((t[0] + t[2]) + (t[4] + t[6])) + ((t[1] + t[3]) + (t[5] + t[7]));
      }
      for (int64_t q = k8; q < k; ++q) s = s + a(q) * b(q, j);
    }
    c[j * ldc] = beta0 ? s : s + c[j * ldc];
  }
}

// ---- unpacked kernels ------------------------------------------------------

// The two targets' unpacked kernels differ only in how dot products over
// a contiguous vector start (mc: one leading product alone when the vector
// starts at 8 mod 16, sequential when it is not 8-byte aligned) and in how
// the transposed-B last column takes its leftover groups of four.
struct nopack_flavour {
  bool peel;
  bool leftover_pairs;
};
constexpr nopack_flavour nopack_mc3_flavour{false, true};
constexpr nopack_flavour nopack_mc_flavour{true, false};

namespace detail {

inline int64_t lead(const nopack_flavour& f, const void* p) {
  if (!f.peel) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return (a & 7) ? -1 : (a & 15) ? 1 : 0;
}
inline double seq(const std::vector<double>& q, int64_t from, double s) {
  for (size_t p = static_cast<size_t>(from); p < q.size(); ++p) s = s + q[p];
  return s;
}
// `chains` two-lane accumulators over blocks of `block` products, chain t
// taking the pairs at offsets 2*(t + chains*u) of each block; the first
// part of chain 0 starts with the peeled product. combine(lane sums of the
// chains) gives the lanes' total before the sequential rest.
inline double chains_sum(const std::vector<double>& q, int64_t l, int64_t block, int chains,
                         int64_t minimum) {
  const int64_t k = static_cast<int64_t>(q.size());
  if (l < 0 || k < minimum + l) return seq(q, 0, 0.0);
  double lo[4] = {l ? q[0] : 0.0, 0.0, 0.0, 0.0}, hi[4] = {0.0, 0.0, 0.0, 0.0};
  const int64_t end = l + ((k - l) / block) * block;
  for (int64_t p = l; p < end; p += block)
    for (int64_t o = 0; o < block; o += 2) {
      const int t = static_cast<int>((o / 2) % chains);
      lo[t] = lo[t] + q[p + o];
      hi[t] = hi[t] + q[p + o + 1];
    }
  double L, H;
  if (chains == 1) L = lo[0], H = hi[0];
  else if (chains == 2) L = lo[0] + lo[1], H = hi[0] + hi[1];
  else L = (lo[0] + lo[1]) + (lo[2] + lo[3]), H = (hi[0] + hi[1]) + (hi[2] + hi[3]);
  return seq(q, end, L + H);
}

}  // namespace detail

// C := alpha*op(A)*op(B) + beta*C in the order of the unpacked kernels.
inline void nopack(const nopack_flavour& f, char transa, char transb, int64_t m, int64_t n, int64_t k,
                   double alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
                   double beta, double* c, int64_t ldc) {
  if (m <= 0 || n <= 0) return;
  const bool an = l3::letter_is_n(&transa), bn = l3::letter_is_n(&transb);
  auto opb = [&](int64_t p, int64_t j) { return bn ? b[p + j * ldb] : b[j + p * ldb]; };
  if (an) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        double& x = c[i + j * ldc];
        if (beta == 0.0) x = 0.0;
        else if (!(beta == 1.0)) x = beta * x;
        for (int64_t p = 0; p < k; ++p) x = x + a[i + p * lda] * (alpha * opb(p, j));
      }
    return;
  }
  const int64_t kk = k > 0 ? k : 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      std::vector<double> q(static_cast<size_t>(kk));
      for (int64_t p = 0; p < kk; ++p) q[p] = a[p + i * lda] * opb(p, j);
      const bool last = (n & 1) && j == n - 1;
      double s;
      if (bn && !last) {
        const int64_t l = detail::lead(f, a + i * lda);
        s = (j & 1) ? detail::chains_sum(q, l, 8, 1, 8) : detail::chains_sum(q, l, 8, 2, 8);
      } else if (bn) {
        const int64_t l = detail::lead(f, b + j * ldb);
        s = i < (m & ~int64_t{3}) ? detail::chains_sum(q, l, 2, 1, 2) : detail::chains_sum(q, l, 8, 4, 8);
      } else if (!last) {
        s = 0.0;
        int64_t p = 0;
        for (; p + 4 <= kk; p += 4) s = s + (((q[p + 3] + q[p + 2]) + q[p + 1]) + q[p]);
        s = detail::seq(q, p, s);
      } else {
        const int64_t g = kk / 4;
        // P(g0, g0+1), lane by lane: (((r0 + r1) + r2) + r3).
        auto pg = [&](int64_t g0, int lane) {
          const int64_t p = 4 * (g0 + lane);
          return ((q[p] + q[p + 1]) + q[p + 2]) + q[p + 3];
        };
        s = 0.0;
        int64_t gi = 0;
        if (g >= 8) {
          double xl = 0, xh = 0, yl = 0, yh = 0;
          for (; gi + 8 <= g; gi += 8) {
            xl = xl + pg(gi, 0), xh = xh + pg(gi, 1);
            yl = yl + pg(gi + 2, 0), yh = yh + pg(gi + 2, 1);
            xl = xl + pg(gi + 4, 0), xh = xh + pg(gi + 4, 1);
            yl = yl + pg(gi + 6, 0), yh = yh + pg(gi + 6, 1);
          }
          s = (xl + yl) + (xh + yh);
        }
        if (f.leftover_pairs && gi + 2 <= g) {
          double zl = s, zh = 0.0;
          for (; gi + 2 <= g; gi += 2) zl = zl + pg(gi, 0), zh = zh + pg(gi, 1);
          s = zl + zh;
        }
        for (; gi < g; ++gi) {
          const int64_t p = 4 * gi;
          s = s + (((q[p] + q[p + 1]) + q[p + 2]) + q[p + 3]);
        }
        s = detail::seq(q, 4 * g, s);
      }
      double& x = c[i + j * ldc];
      x = beta == 0.0 ? alpha * s : beta * x + alpha * s;
    }
}

}  // namespace ref
}  // namespace qvn
