// Scalar reference programs of the avx target's DTRSM leaf: the packed
// triangle and the solve of the packed block, formed straight from A.
// Baseline code for the tests.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

// The coefficient view of a diagonal block of order n: solve order,
// coefficients c(p, q) between the unknowns at positions p and q, diagonal
// values d(p).
struct dtrsm_view {
  bool left, upper, trans;
  int64_t n;
  const double* a;
  int64_t lda;
  // op(A) upper: A upper with op N, or A lower with op T.
  bool op_upper() const { return upper != trans; }
  bool forward() const { return left ? !op_upper() : op_upper(); }
  int64_t unknown(int64_t p) const { return forward() ? p : n - 1 - p; }
  double op(int64_t i, int64_t k) const { return trans ? a[k + i * lda] : a[i + k * lda]; }
  double c(int64_t p, int64_t q) const {
    const int64_t u = unknown(p), v = unknown(q);
    return left ? op(u, v) : op(v, u);
  }
  double d(int64_t p) const { return a[unknown(p) * (lda + 1)]; }
};

// The packed stream: per block of four positions its update sections
// against the earlier blocks (entry 4s + t), then its diagonal section;
// then the positions past the last block one by one. g is 1.0/d (recip),
// d, or absent (unit).
inline std::vector<double> dtrsm_pack_avx_ref(const dtrsm_view& v, bool unit, bool recip) {
  std::vector<double> out;
  auto g = [&](int64_t p) {
    if (!unit) out.push_back(recip ? 1.0 / v.d(p) : v.d(p));
  };
  const int64_t nb = v.n / 4;
  for (int64_t k = 0; k < nb; ++k) {
    for (int64_t j = 0; j < k; ++j)
      for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 4; ++t) out.push_back(v.c(4 * k + t, 4 * j + s));
    for (int t = 0; t < 4; ++t) {
      for (int s = 0; s < t; ++s) out.push_back(v.c(4 * k + t, 4 * k + s));
      g(4 * k + t);
    }
  }
  for (int64_t p = 4 * nb; p < v.n; ++p) {
    for (int64_t q = 0; q < p; ++q) out.push_back(v.c(p, q));
    g(p);
  }
  return out;
}

// Solves the block in place for `count` right-hand sides (columns of B on
// the left, rows on the right): acc = b(u), minus c(p, q)*x(q) for every
// earlier position q in order, then g*acc (recip, g = 1.0/d), acc/d, or acc.
inline void dtrsm_solve_avx_ref(const dtrsm_view& v, bool unit, bool recip, int64_t count,
                                double* b, int64_t ldb) {
  std::vector<double> x(static_cast<size_t>(v.n));
  for (int64_t r = 0; r < count; ++r) {
    auto at = [&](int64_t p) -> double& {
      const int64_t u = v.unknown(p);
      return v.left ? b[u + r * ldb] : b[r + u * ldb];
    };
    for (int64_t p = 0; p < v.n; ++p) {
      double acc = at(p);
      for (int64_t q = 0; q < p; ++q) acc = acc - v.c(p, q) * x[q];
      if (!unit) acc = recip ? (1.0 / v.d(p)) * acc : acc / v.d(p);
      x[p] = acc;
      at(p) = acc;
    }
  }
}

}  // namespace ref
}  // namespace qvn
