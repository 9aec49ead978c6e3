// Reference programs of the mc kernel object's arithmetic (baseline code,
// namespace qvn::ref): plain scalar loops that perform, element by element,
// the roundings the kernels fix. The kernels must agree bit for bit.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// 4-row blocks: s = +0.0 + p(0) + p(1) + ... over the K steps given, then
// C + s (or s when overwriting). getA(i, l), getB(l, j).
template <class GA, class GB>
void mc_block4(int64_t m, int64_t n, int64_t k, GA getA, GB getB, bool overwrite, double* c,
               int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double s = 0.0;
      for (int64_t l = 0; l < k; ++l) s = s + getA(i, l) * getB(l, j);
      c[i + j * ldc] = overwrite ? s : s + c[i + j * ldc];
    }
}

// The three sum forms of the rest rows over products p[0..k-1].
inline double mc_sum_plain(const double* p, int64_t k) {
  double s = 0.0;
  for (int64_t l = 0; l < k; ++l) s = s + p[l];
  return s;
}

// Even/odd lanes from step h on; with head h = 1 lane 0 starts as +0.0 + p(0).
inline double mc_sum_pair(const double* p, int64_t k, int h) {
  double l0 = 0.0, l1 = 0.0;
  if (h) l0 = l0 + p[0];
  int64_t l = h;
  for (; l + 1 < k; l += 2) {
    l0 = l0 + p[l];
    l1 = l1 + p[l + 1];
  }
  double s = l0 + l1;
  if (l < k) s = s + p[l];
  return s;
}

// Blocks of eight as four pairs over q accumulators, tree-combined, lanes
// added, then the tail one by one.
inline double mc_sum_eight(const double* p, int64_t k, int q, int h) {
  double acc[4][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  if (h) acc[0][0] = acc[0][0] + p[0];
  int64_t l0 = h;
  for (; l0 + 8 <= k; l0 += 8)
    for (int r = 0; r < 4; ++r) {
      acc[r % q][0] = acc[r % q][0] + p[l0 + 2 * r];
      acc[r % q][1] = acc[r % q][1] + p[l0 + 2 * r + 1];
    }
  double v0, v1;
  if (q == 4) {
    v0 = (acc[0][0] + acc[1][0]) + (acc[2][0] + acc[3][0]);
    v1 = (acc[0][1] + acc[1][1]) + (acc[2][1] + acc[3][1]);
  } else if (q == 2) {
    v0 = acc[0][0] + acc[1][0];
    v1 = acc[0][1] + acc[1][1];
  } else {
    v0 = acc[0][0];
    v1 = acc[0][1];
  }
  double s = v0 + v1;
  for (int64_t l = l0; l < k; ++l) s = s + p[l];
  return s;
}

// The rest rows (1 to 3) against B given by getB(l, j). head(j) gives, for
// column j of op(B), the head of its deciding address (0, 1, or -1 for the
// plain sum); every column of a full group takes the head of the group's
// last column. The eight-step accumulators: 4 for one row, 2 and 1 for two
// rows, 1 for three.
template <class GB, class GH>
void mc_rest(int64_t m, int64_t n, int64_t k, const double* a, GB getB, GH head, bool overwrite,
             double* c, int64_t ldc) {
  if (m < 1 || m > 3 || n < 1) return;
  const int64_t groups = n / 4;
  double p[4096];
  for (int64_t j = 0; j < n; ++j) {
    const bool full = j < 4 * groups;
    const int h = full ? head(4 * (j / 4) + 3) : head(j);
    for (int64_t i = 0; i < m; ++i) {
      for (int64_t l = 0; l < k; ++l) p[l] = a[4 * l + i] * getB(l, j);
      double s;
      if (full)
        s = (h < 0 || k < 2 + h) ? mc_sum_plain(p, k) : mc_sum_pair(p, k, h);
      else {
        const int q = m == 1 ? 4 : (m == 2 && i == 0) ? 2 : 1;
        s = (h < 0 || k < 8 + h) ? mc_sum_plain(p, k) : mc_sum_eight(p, k, q, h);
      }
      c[i + j * ldc] = overwrite ? s : s + c[i + j * ldc];
    }
  }
}

}  // namespace ref
}  // namespace qvn
