// Reference programs of the mc DTRSM leaf level (baseline code, namespace
// qvn::ref): the packed triangle's contents, and the solves in the order of
// roundings the kernels fix. The members must agree bit for bit.
#pragma once

#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

// The pack of order n as a list of values (each stands for one pair):
// U(i, j) of the forward or backward layout, in block columns of four:
// rectangle rows, then the diagonal block's ten entries, reciprocals on the
// diagonal (1.0 for a unit diagonal), 0.0 past n.
inline std::vector<double> dtrsm_pack_mc(bool left, bool upper, bool notrans, bool unit,
                                         int64_t n, const double* a, int64_t lda) {
  std::vector<double> out;
  if (n <= 0) return out;
  // The triangle T = op(A) (right) or op(A)^T (left) is upper exactly when
  // it is stored in its own order.
  const bool op_upper = upper == notrans;
  const bool t_upper = left ? !op_upper : op_upper;
  auto opa = [&](int64_t i, int64_t j) { return notrans ? a[i + j * lda] : a[j + i * lda]; };
  auto t = [&](int64_t i, int64_t j) { return left ? opa(j, i) : opa(i, j); };
  auto u = [&](int64_t i, int64_t j) { return t_upper ? t(i, j) : t(n - 1 - i, n - 1 - j); };
  auto entry = [&](int64_t i, int64_t j) {
    if (i >= n || j >= n) return 0.0;
    if (i == j) return unit ? 1.0 : 1.0 / u(i, i);
    return u(i, j);
  };
  for (int64_t q = 0; q < n; q += 4) {
    for (int64_t k = 0; k < q; ++k)
      for (int64_t c = 0; c < 4; ++c) out.push_back(entry(k, q + c));
    for (int64_t r = 0; r < 4; ++r)
      for (int64_t c = r; c < 4; ++c) out.push_back(entry(q + r, q + c));
  }
  return out;
}

// One chain of unknowns: x(p) = (b(p) - s)*r(p), s = (+0.0 + t(0,p)*x(0))
// + ... + t(p-1,p)*x(p-1), r(p) = 1.0/diag(p) (no factor for a unit
// diagonal). x holds b on entry.
template <class T, class D>
void dtrsm_chain_mc(int64_t count, T t, D diag, bool unit, double* x) {
  for (int64_t p = 0; p < count; ++p) {
    double s = 0.0;
    for (int64_t k = 0; k < p; ++k) s = s + t(k, p) * x[k];
    const double v = x[p] - s;
    x[p] = unit ? v : v * (1.0 / diag(p));
  }
}

// X*op(A) = B for rows 0..m-1 of the n columns of B: op(A) upper is solved
// from column 0, lower from column n-1.
inline void dtrsm_right_mc(bool upper, bool notrans, bool unit, int64_t m, int64_t n,
                           const double* a, int64_t lda, double* b, int64_t ldb) {
  auto opa = [&](int64_t i, int64_t j) { return notrans ? a[i + j * lda] : a[j + i * lda]; };
  const bool fwd = upper == notrans;
  auto col = [&](int64_t c) { return fwd ? c : n - 1 - c; };
  std::vector<double> x(static_cast<size_t>(n));
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t c = 0; c < n; ++c) x[size_t(c)] = b[i + col(c) * ldb];
    dtrsm_chain_mc(
        n, [&](int64_t k, int64_t c) { return opa(col(k), col(c)); },
        [&](int64_t c) { return opa(col(c), col(c)); }, unit, x.data());
    for (int64_t c = 0; c < n; ++c) b[i + col(c) * ldb] = x[size_t(c)];
  }
}

// op(A)*X = B for columns 0..n-1 of the m rows of B: op(A) lower is solved
// from row 0, upper from row m-1.
inline void dtrsm_left_mc(bool upper, bool notrans, bool unit, int64_t m, int64_t n,
                          const double* a, int64_t lda, double* b, int64_t ldb) {
  auto opa = [&](int64_t i, int64_t j) { return notrans ? a[i + j * lda] : a[j + i * lda]; };
  const bool fwd = upper != notrans;
  auto row = [&](int64_t p) { return fwd ? p : m - 1 - p; };
  std::vector<double> x(static_cast<size_t>(m));
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t p = 0; p < m; ++p) x[size_t(p)] = b[row(p) + j * ldb];
    dtrsm_chain_mc(
        m, [&](int64_t k, int64_t p) { return opa(row(p), row(k)); },
        [&](int64_t p) { return opa(row(p), row(p)); }, unit, x.data());
    for (int64_t p = 0; p < m; ++p) b[row(p) + j * ldb] = x[size_t(p)];
  }
}

}  // namespace ref
}  // namespace qvn
