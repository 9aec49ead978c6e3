// Checks of the SVD exports shared by the SVD tests and the comparison with
// the reference LAPACK: one call of sgesvd_/dgesvd_ with a chosen workspace
// (minimum, optimal, in between, or a given count) on a copy of A with
// padded leading dimensions, and the checks of its result:
// - S non-negative and descending, within max(M, N)*eps*s(1) of the
//   reference's values when those are given;
// - U and V orthonormal (all M columns / N rows for "A");
// - A = U*S*V^T when both factors were asked for, else U^T*A = S*V^T through
//   the row norms and orthogonality of U^T*A (or A*V likewise);
// - U, VT not written when not asked for; rows of A below M never written.
// Everything in long double; failures come back as text, empty when none.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/lapack_reference.h"
#include "qvn_custom_lumora.h"
#include "support/sanitized.h"

namespace gesvd_test {

template <class T>
using gesvd_fn = void (*)(const char*, const char*, const int*, const int*, T*, const int*, T*,
                          T*, const int*, T*, const int*, T*, const int*, int*);

template <class T>
gesvd_fn<T> ours() {
  if constexpr (sizeof(T) == 8)
    return dgesvd_;
  else
    return sgesvd_;
}

// The reference's routine of that name (null when the reference is absent).
template <class T>
gesvd_fn<T> reference() {
  return qvn_test::ref_lookup().fn<gesvd_fn<T>>(sizeof(T) == 8 ? "dgesvd_" : "sgesvd_");
}

template <class T>
std::vector<T> random_matrix(int m, int n, uint32_t seed, double scale = 1.0) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<T> a(static_cast<size_t>(std::max(1, m * n)));
  for (T& x : a) x = static_cast<T>(u(g) * scale);
  return a;
}

// The workspace of a call: the optimal (query), the minimum, halfway
// between, or a given count.
enum class lw { optimal, minimum, between, given };

struct job {
  char u, v;
};

inline bool letter_is(char c, char l) { return c == l || c == l + 32; }

// The minimum workspace by the driver's rules.
inline int min_work(int m, int n, job j) {
  const int mn = std::min(m, n), mx = std::max(m, n);
  if (mn == 0) return 1;
  const bool small = n + 12 * m < 160 || m + 12 * n < 160;
  if (small) return std::max(3 * mn + mx, 5 * mn);
  const int cross = static_cast<int>(static_cast<float>(mn) * 1.6f);
  if (mx < cross) return std::max(3 * mn + mx, 5 * mn);
  const bool none = m >= n ? letter_is(j.u, 'N') : letter_is(j.v, 'N');
  return none ? 5 * mn : std::max(3 * mn + mx, 5 * mn);
}

// Orthonormality of a full factor ("A"): every pair that involves one of
// the first min(M, N) + 2 vectors and every diagonal pair, a regular sample
// of the rest (the complement comes from one orthogonal factor, so a fault
// there shows in many pairs).
inline bool pair_checked(int p, int q, int mn) {
  return q < mn + 2 || p == q || (p + 3 * q) % 5 == 0;
}

template <class T>
struct result {
  int info = 0;
  int lwork = 0;
  std::vector<T> s, u, vt, a;  // U, VT: the singular vectors wherever they came back
  int ucols = 0, vrows = 0;    // how many there are
  std::string fail;
};

// Runs the export on A (M by N, leading dimension M) and checks the result.
// ref_s: the reference's singular values, or empty.
template <class T>
result<T> run_and_check(int m, int n, job j, const std::vector<T>& a0, lw kind, int given = 0,
                        const std::vector<T>& ref_s = {}) {
  result<T> r;
  const T sentinel = T(-7.25);
  const int lda = m + 1, ldu = m + 2, ldvt = n + 1, mn = std::min(m, n);
  std::vector<T> a(static_cast<size_t>(lda * std::max(1, n)), sentinel);
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < m; ++i) a[i + c * lda] = a0[i + c * m];
  std::vector<T> s(static_cast<size_t>(std::max(1, mn)), sentinel);
  std::vector<T> u(static_cast<size_t>(ldu * std::max(1, m)), sentinel);
  std::vector<T> vt(static_cast<size_t>(ldvt * std::max(1, n)), sentinel);
  int info = 0, lwork = -1;
  T w = 0;
  const char ju[2] = {j.u, 0}, jv[2] = {j.v, 0};
  ours<T>()(ju, jv, &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt, &w,
            &lwork, &info);
  const int opt = static_cast<int>(w), lo = min_work(m, n, j);
  lwork = kind == lw::optimal ? opt : kind == lw::minimum ? lo
        : kind == lw::between ? (lo + opt) / 2 : given;
  r.lwork = lwork;
  std::vector<T> work(static_cast<size_t>(std::max(1, lwork)) + 1, sentinel);
  ours<T>()(ju, jv, &m, &n, a.data(), &lda, s.data(), u.data(), &ldu, vt.data(), &ldvt,
            work.data(), &lwork, &info);
  r.info = info;
  auto fail = [&](const std::string& what) {
    if (r.fail.empty()) r.fail = what;
  };
  if (info != 0) fail("INFO " + std::to_string(info));
  if (work[static_cast<size_t>(lwork)] != sentinel) fail("WORK written past LWORK");
  for (int c = 0; c < n; ++c)
    if (a[m + c * lda] != sentinel) fail("A written below row M");
  if (mn == 0 || !r.fail.empty()) return r;
  if (static_cast<int>(work[0]) != opt) fail("WORK(1) is not the optimal workspace");

  const long double eps = std::numeric_limits<T>::epsilon();
  const int mx = std::max(m, n);
  for (int i = 0; i < mn; ++i) {
    if (!(s[i] >= 0)) fail("S(" + std::to_string(i + 1) + ") negative or NaN");
    if (i > 0 && s[i] > s[i - 1]) fail("S not descending at " + std::to_string(i + 1));
  }
  const long double smax = s[0];
  if (!ref_s.empty())
    for (int i = 0; i < mn; ++i)
      if (std::fabs(static_cast<long double>(s[i]) - ref_s[i]) > 4 * mx * eps * smax)
        fail("S(" + std::to_string(i + 1) + ") differs from the reference's");

  // Where the vectors are: U (ldq, ucols columns) and VT (rows).
  const bool uo = letter_is(j.u, 'O'), vo = letter_is(j.v, 'O');
  const int ucols = letter_is(j.u, 'A') ? m : letter_is(j.u, 'N') ? 0 : mn;
  const int vrows = letter_is(j.v, 'A') ? n : letter_is(j.v, 'N') ? 0 : mn;
  const T* up = uo ? a.data() : u.data();
  const int ldq = uo ? lda : ldu;
  const T* vp = vo ? a.data() : vt.data();
  const int ldv = vo ? lda : ldvt;
  if (!uo && ucols == 0)
    for (T x : u)
      if (x != sentinel) fail("U written although not asked for");
  if (!vo && vrows == 0)
    for (T x : vt)
      if (x != sentinel) fail("VT written although not asked for");
  auto U = [&](int i, int c) { return static_cast<long double>(up[i + c * ldq]); };
  auto V = [&](int r_, int c) { return static_cast<long double>(vp[r_ + c * ldv]); };
  auto A0 = [&](int i, int c) { return static_cast<long double>(a0[i + c * m]); };
  const long double tol = 8 * mx * eps;
  for (int p = 0; p < ucols; ++p)
    for (int q = 0; q <= p; ++q) {
      if (!pair_checked(p, q, mn) ||
          !qvn_test::check_entry(p, q, ucols, ucols, int64_t{m} * ucols * ucols))
        continue;
      long double d = p == q ? -1.0L : 0.0L;
      for (int i = 0; i < m; ++i) d += U(i, p) * U(i, q);
      if (std::fabs(d) > tol) return fail("U not orthonormal"), r;
    }
  for (int p = 0; p < vrows; ++p)
    for (int q = 0; q <= p; ++q) {
      if (!pair_checked(p, q, mn) ||
          !qvn_test::check_entry(p, q, vrows, vrows, int64_t{n} * vrows * vrows))
        continue;
      long double d = p == q ? -1.0L : 0.0L;
      for (int c = 0; c < n; ++c) d += V(p, c) * V(q, c);
      if (std::fabs(d) > tol) return fail("V not orthonormal"), r;
    }
  const long double rtol = 8 * mx * eps * smax;
  if (ucols > 0 && vrows > 0) {
    for (int c = 0; c < n; ++c)
      for (int i = 0; i < m; ++i) {
        if (!qvn_test::check_entry(i, c, m, n, int64_t{m} * n * mn)) continue;
        long double x = A0(i, c);
        for (int k = 0; k < mn; ++k) x -= U(i, k) * s[k] * V(k, c);
        if (std::fabs(x) > rtol) return fail("A - U*S*V^T too large"), r;
      }
  } else if (ucols > 0 || vrows > 0) {
    // B = U^T*A (mn by N) or A*V (M by mn): B_k . B_l = s_k^2 delta_kl.
    const bool left = ucols > 0;
    const int len = left ? n : m;
    std::vector<long double> b(static_cast<size_t>(mn * len));
    for (int k = 0; k < mn; ++k)
      for (int t = 0; t < len; ++t) {
        long double x = 0;
        if (left)
          for (int i = 0; i < m; ++i) x += U(i, k) * A0(i, t);
        else
          for (int c = 0; c < n; ++c) x += A0(t, c) * V(k, c);
        b[k * len + t] = x;
      }
    for (int k = 0; k < mn; ++k)
      for (int l = 0; l <= k; ++l) {
        long double d = k == l ? -static_cast<long double>(s[k]) * s[k] : 0.0L;
        for (int t = 0; t < len; ++t) d += b[k * len + t] * b[l * len + t];
        if (std::fabs(d) > rtol * smax) return fail("U^T*A or A*V not S times orthonormal"), r;
      }
  }
  r.s = s;
  return r;
}

// The reference's singular values of A (M by N, leading dimension M).
template <class T>
std::vector<T> reference_values(int m, int n, const std::vector<T>& a0) {
  gesvd_fn<T> ref = reference<T>();
  const int mn = std::min(m, n);
  if (!ref || mn == 0) return {};
  std::vector<T> a = a0, s(static_cast<size_t>(mn));
  int lda = std::max(1, m), one = 1, info = 0, lwork = -1;
  T w = 0, dummy = 0;
  ref("N", "N", &m, &n, a.data(), &lda, s.data(), &dummy, &one, &dummy, &one, &w, &lwork, &info);
  lwork = static_cast<int>(w);
  std::vector<T> work(static_cast<size_t>(lwork));
  ref("N", "N", &m, &n, a.data(), &lda, s.data(), &dummy, &one, &dummy, &one, work.data(),
      &lwork, &info);
  return info == 0 ? s : std::vector<T>{};
}

}  // namespace gesvd_test
