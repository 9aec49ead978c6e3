// The packed DTRSM kernels of the avx2, avx512 and avx512_tkr kernel sets:
// bit for bit against their reference program (C and both packed operands,
// so the solution copy and the entries left alone are checked too) at every
// sliver remainder with and without solved steps; the solution satisfies
// the triangle's equations to rounding (long double residual); entries the
// kernels must not read hold NaN; every operand flush against a guard page.
#include <cmath>
#include <cstring>
#include <limits>

#include "blas3/framework/kset/dtrsm_ukr_ref.h"
#include "kset_test_util.h"

namespace test_dtrsm_kernel {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct member {
  const char* name;
  bool left, upper;
  qvn::dtrsm_ukr_sig* fn[3];  // avx2, avx512, avx512_tkr
};
const member members[] = {
    {"left_upper",
     true,
     true,
     {qvn::avx2::dtrsm_kernel_left_upper_avx2, qvn::avx512::dtrsm_kernel_left_upper_avx512,
      qvn::avx512_tkr::dtrsm_kernel_left_upper_avx512_tkr}},
    {"left_lower",
     true,
     false,
     {qvn::avx2::dtrsm_kernel_left_lower_avx2, qvn::avx512::dtrsm_kernel_left_lower_avx512,
      qvn::avx512_tkr::dtrsm_kernel_left_lower_avx512_tkr}},
    {"right_upper",
     false,
     true,
     {qvn::avx2::dtrsm_kernel_right_upper_avx2, qvn::avx512::dtrsm_kernel_right_upper_avx512,
      qvn::avx512_tkr::dtrsm_kernel_right_upper_avx512_tkr}},
    {"right_lower",
     false,
     false,
     {qvn::avx2::dtrsm_kernel_right_lower_avx2, qvn::avx512::dtrsm_kernel_right_lower_avx512,
      qvn::avx512_tkr::dtrsm_kernel_right_lower_avx512_tkr}},
};

// One call's operands: the triangle T (order k, op(A) as the kernel sees
// it), the packed factor (negated off the diagonal, 1/d or 1.0 on it, NaN
// where the kernel must not read), the solution copy (solved steps filled,
// NaN elsewhere) and the right-hand sides.
struct problem {
  int64_t m, n, k, offset, t;  // t: positions of this call (m on side L, n on side R)
  std::vector<double> tri, a, b, c;
  int64_t pos(int64_t i, bool upper, bool left) const {
    // Position in the block of row i (side L) or column i (side R).
    return (left == upper) ? k - offset - t + i : offset + i;
  }
};

problem make(const kset& ks, const member& mb, int64_t m, int64_t n, int64_t k, int64_t offset,
             bool unit, uint32_t seed) {
  problem p{m, n, k, offset, mb.left ? m : n, {}, {}, {}, {}};
  p.tri = filled(k * k, seed);  // T(r, q) at tri[r + q*k]
  for (double& v : p.tri) v *= 0.25;
  for (int64_t q = 0; q < k; ++q) {
    double& dg = p.tri[q + q * k];
    dg = unit ? 1.0 : std::copysign(1.0 + std::fabs(dg), dg);
  }
  auto in_tri = [&](int64_t r, int64_t q) { return mb.upper ? q >= r : q <= r; };
  auto factor = [&](int64_t r, int64_t q) {
    if (!in_tri(r, q)) return kNaN;
    return r == q ? (unit ? 1.0 : -1.0 / -p.tri[r + r * k]) : -p.tri[r + q * k];
  };
  // A solved step of the substitution: before the call's positions.
  auto solved = [&](int64_t s) { return (mb.left == mb.upper) ? s >= k - offset : s < offset; };
  const std::vector<double> x = filled(k * (mb.left ? n : m), seed + 1);
  p.a.resize(m * k);
  p.b.resize(k * n);
  if (mb.left) {
    pack_lines(m, k, ks.form.mr, p.a.data(),
               [&](int64_t i, int64_t s) { return factor(p.pos(i, mb.upper, true), s); });
    pack_lines(n, k, ks.form.nr, p.b.data(),
               [&](int64_t j, int64_t s) { return solved(s) ? x[s + j * k] : kNaN; });
  } else {
    pack_lines(m, k, ks.form.mr, p.a.data(),
               [&](int64_t i, int64_t s) { return solved(s) ? x[i + s * m] : kNaN; });
    pack_lines(n, k, ks.form.nr, p.b.data(),
               [&](int64_t j, int64_t s) { return factor(s, p.pos(j, mb.upper, false)); });
  }
  p.c = filled(m * n, seed + 2);
  return p;
}

// Value of line `line` at step s of a packed panel cut by `full`.
double unpack(const std::vector<double>& panel, int64_t lines, int64_t k, int64_t full,
              int64_t line, int64_t s) {
  int64_t r0, g;
  qvn::ref::ukr_sliver(line, lines, full, &r0, &g);
  return panel[r0 * k + s * g + (line - r0)];
}

void check(const kset& ks, int ti, const member& mb, int64_t m, int64_t n, int64_t k,
           int64_t offset, bool unit, uint32_t seed) {
  const problem p = make(ks, mb, m, n, k, offset, unit, seed);
  // Kernel operands flush against guard pages: nothing past them is read.
  qvn_test::guarded_array<double> a(m * k, true), b(k * n, true), c(m * n, true);
  std::memcpy(a.data, p.a.data(), sizeof(double) * m * k);
  std::memcpy(b.data, p.b.data(), sizeof(double) * k * n);
  std::memcpy(c.data, p.c.data(), sizeof(double) * m * n);
  std::vector<double> ra = p.a, rb = p.b, rc = p.c;
  const double nan_alpha = kNaN;
  mb.fn[ti](&m, &n, &k, &nan_alpha, a.data, b.data, c.data, m, offset);
  qvn::ref::dtrsm_ukr_ref(ks.form, mb.left, mb.upper, m, n, k, ra.data(), rb.data(), rc.data(), m,
                          offset);
  const std::string what = std::string(ks.name) + " " + mb.name + " m=" + std::to_string(m) +
                           " n=" + std::to_string(n) + " k=" + std::to_string(k) +
                           " offset=" + std::to_string(offset);
  ASSERT_TRUE(same_bits(c.data, rc.data(), m * n)) << what << " C";
  ASSERT_TRUE(same_bits(a.data, ra.data(), m * k)) << what << " packed A";
  ASSERT_TRUE(same_bits(b.data, rb.data(), k * n)) << what << " packed B";

  // Residual of each solved equation, in long double: the triangle's row
  // (side L) or column (side R) against the solution copy.
  const double eps = std::numeric_limits<double>::epsilon();
  for (int64_t i = 0; i < p.t; ++i) {
    const int64_t pp = p.pos(i, mb.upper, mb.left);
    for (int64_t o = 0; o < (mb.left ? n : m); ++o) {
      long double s = 0, mag = 0;
      for (int64_t q = 0; q < k; ++q) {
        const bool in = mb.left ? (mb.upper ? q >= pp : q <= pp) : (mb.upper ? q <= pp : q >= pp);
        if (!in) continue;
        const double tv = mb.left ? p.tri[pp + q * k] : p.tri[q + pp * k];
        const double xv =
            mb.left ? unpack(rb, n, k, ks.form.nr, o, q) : unpack(ra, m, k, ks.form.mr, o, q);
        s += static_cast<long double>(tv) * xv;
        mag += std::fabs(static_cast<long double>(tv) * xv);
      }
      const double rhs = mb.left ? p.c[i + o * m] : p.c[o + i * m];
      const double sol = mb.left ? c.data[i + o * m] : c.data[o + i * m];
      const double cp =
          mb.left ? unpack(rb, n, k, ks.form.nr, o, pp) : unpack(ra, m, k, ks.form.mr, o, pp);
      ASSERT_TRUE(same_bits(sol, cp)) << what << " copy differs from C";
      ASSERT_LE(std::fabs(s - rhs), 4 * (k + 2) * eps * (mag + std::fabs(rhs))) << what;
    }
  }
}

TEST(DtrsmKernelSets, MatchReferenceAndSolve) {
  const auto& sets = ksets();
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    const kset& ks = sets[ti];
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    uint32_t seed = 1000;
    for (const member& mb : members) {
      // The positions of the call in every sliver remainder; the other
      // dimension below, at and above the block.
      const int64_t full = mb.left ? mr : nr, other = mb.left ? nr : mr;
      const int64_t ts[] = {1, 2, 3, full - 1, full, full + 3, 2 * full + full - 1};
      const int64_t os[] = {1, other - 1, other + 1, 2 * other + 3};
      for (int64_t t : ts)
        for (int64_t o : os)
          for (int64_t offset : {0, 5})
            for (int64_t extra : {0, 3}) {
              const int64_t m = mb.left ? t : o, n = mb.left ? o : t;
              const int64_t k = offset + t + extra;
              check(ks, static_cast<int>(ti), mb, m, n, k, offset, seed % 3 == 0, seed);
              if (HasFatalFailure()) return;
              ++seed;
            }
    }
  }
}

// Long updates: the unrolled loop with its partial sums, and the single steps
// after it, before the in-tile substitution.
TEST(DtrsmKernelSets, DeepUpdates) {
  const auto& sets = ksets();
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    const kset& ks = sets[ti];
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    uint32_t seed = 5000;
    for (const member& mb : members)
      for (int64_t offset : {37, 64}) {
        const int64_t m = mb.left ? ks.form.mr + 7 : 13, n = mb.left ? 5 : ks.form.nr + 3;
        check(ks, static_cast<int>(ti), mb, m, n, offset + (mb.left ? m : n) + 2, offset, false,
              seed++);
        if (HasFatalFailure()) return;
      }
  }
}

// m = 0 or n = 0 touches nothing.
TEST(DtrsmKernelSets, EmptyBlocks) {
  const auto& sets = ksets();
  double* none = static_cast<double*>(const_cast<void*>(qvn_test::no_access_page()));
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    if (!qvn_test::can_run_case(sets[ti].t, "kernel set", sets[ti].name)) continue;
    for (const member& mb : members) {
      int64_t z = 0, five = 5;
      mb.fn[ti](&z, &five, &five, none, none, none, none, 1, 0);
      mb.fn[ti](&five, &z, &five, none, none, none, none, 5, 0);
    }
  }
}

}  // namespace

}  // namespace test_dtrsm_kernel
