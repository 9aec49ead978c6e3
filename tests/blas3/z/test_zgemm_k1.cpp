// The ZGEMM rank-1 (K = 1) members of every target against the two
// reference forms: def, cbwr, mc, mc3 and avx (products without fusion)
// give one set of bits, avx2, avx512 and avx512_tkr (fused) another; every
// path, both conjugations, unit and strided x, every row count 1 to 17 and
// 64, 65; rows past m untouched; x, y never read for alpha = 0 and C never
// read for beta = 0; operands against guard pages; gathers with strides
// past 32-bit byte offsets.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/guard_pages.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_k1 {

namespace {

using namespace ztest;
namespace ref = qvn::ref;
using qvn_test::target;

struct member {
  target t;
  const char* name;
  qvn::gemm_k1_sig<double>* fn;
  bool fused;
};
const member kMembers[] = {
    {target::def, "zgemm_k1_def", qvn::def::zgemm_k1_def, false},
    {target::cbwr, "zgemm_k1_cbwr", qvn::cbwr::zgemm_k1_cbwr, false},
    {target::mc, "zgemm_k1_mc", qvn::mc::zgemm_k1_mc, false},
    {target::mc3, "zgemm_k1_mc3", qvn::mc3::zgemm_k1_mc3, false},
    {target::avx, "zgemm_k1_avx", qvn::avx::zgemm_k1_avx, false},
    {target::avx2, "zgemm_k1_avx2", qvn::avx2::zgemm_k1_avx2, true},
    {target::avx512, "zgemm_k1_avx512", qvn::avx512::zgemm_k1_avx512, true},
    {target::avx512_tkr, "zgemm_k1_avx512_tkr", qvn::avx512_tkr::zgemm_k1_avx512_tkr, true},
};

void run_ref(bool fused, char ta, char tb, int64_t m, int64_t n, const double* al, const double* x, int64_t incx,
             const double* y, int64_t incy, const double* be, double* c, int64_t ldc) {
  if (fused)
    ref::zgemm_k1_ref<ref::zk1_form::fused>(ta, tb, m, n, {al[0], al[1]}, x, incx, y, incy, {be[0], be[1]}, c, ldc);
  else
    ref::zgemm_k1_ref<ref::zk1_form::sep>(ta, tb, m, n, {al[0], al[1]}, x, incx, y, incy, {be[0], be[1]}, c, ldc);
}

TEST(ZgemmK1, EveryMemberEveryPathMatchesItsReference) {
  const double alphas[3][2] = {{0.7, -1.2}, {0.0, -0.0}, {kNaN, 0.0}};
  const double betas[6][2] = {{0.0, 0.0}, {-0.0, 0.0}, {1.0, 0.0}, {1.0, -0.0}, {0.3, 0.8}, {1.0, 1e-300}};
  std::vector<int64_t> ms;
  for (int64_t m = 1; m <= 17; ++m) ms.push_back(m);
  ms.push_back(64);
  ms.push_back(65);
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    std::mt19937_64 rng(21);
    for (char ta : {'N', 't', 'C', 'c'})
      for (char tb : {'n', 'T', 'C', 'c'})
        for (const auto& al : alphas)
          for (const auto& be : betas)
            for (int64_t m : ms)
              for (int64_t incx : {1, 3}) {
                const int64_t n = 3, incy = 2, ldc = m + 2;
                std::vector<double> x = random_z(size_t(m * incx), rng), y = random_z(size_t(n * incy), rng);
                std::vector<double> c = random_z(size_t(ldc * n), rng);
                const bool azero = al[0] == 0.0 && al[1] == 0.0, bzero = be[0] == 0.0 && be[1] == 0.0;
                if (azero) {
                  for (double& d : x) d = kNaN;
                  for (double& d : y) d = kNaN;
                }
                if (bzero)
                  for (int64_t j = 0; j < n; ++j)
                    for (int64_t i = 0; i < 2 * m; ++i) c[size_t(2 * j * ldc + i)] = kNaN;
                std::vector<double> w = c;
                mb.fn(&ta, &tb, &m, &n, al, x.data(), &incx, y.data(), &incy, be, c.data(), &ldc);
                run_ref(mb.fused, ta, tb, m, n, al, x.data(), incx, y.data(), incy, be, w.data(), ldc);
                ASSERT_EQ(first_diff_nan(c, w), -1) << mb.name << " " << ta << tb << " alpha=" << al[0]
                                                    << " beta=(" << be[0] << "," << be[1] << ") m=" << m
                                                    << " incx=" << incx;
              }
  }
}

// The two reference forms do round apart on this data, so the bit groups
// are told apart (a member of one group cannot pass as the other).
TEST(ZgemmK1, TheTwoFormsDiffer) {
  std::mt19937_64 rng(22);
  const int64_t m = 64, n = 4, one = 1, ldc = 64;
  std::vector<double> x = random_z(m, rng), y = random_z(n, rng), c = random_z(size_t(m * n), rng), c2 = c;
  const double al[2] = {0.3, 1.1}, be[2] = {0.2, -0.9};
  run_ref(false, 'N', 'T', m, n, al, x.data(), one, y.data(), one, be, c.data(), ldc);
  run_ref(true, 'N', 'T', m, n, al, x.data(), one, y.data(), one, be, c2.data(), ldc);
  EXPECT_NE(first_diff(c, c2), -1);
}

// x and each column of C end flush at a guard page (unit and strided x).
// C's term is the first operand of the final sum on every path: with C =
// (NaN_c, 1) and x = (NaN_x, 1) both parts of x*t and of C*beta are NaN, so
// the general case (C*beta + x*t) leaves NaN_c in both words; beta one
// (C + x*t) leaves NaN_c in the real word and NaN_x in the imaginary one,
// in the blocks and in the single rows alike.
TEST(ZgemmK1, NanInCSurvivesNanInX) {
  auto nan_with = [](uint64_t payload) {
    const uint64_t b = 0x7ff8000000000000ull | payload;
    double d;
    std::memcpy(&d, &b, 8);
    return d;
  };
  auto bits_of = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
  };
  const double c_nan = nan_with(0x123), x_nan = nan_with(0x456);
  const double alpha[2] = {0.75, -0.5}, y[2] = {1.25, 0.5};
  const double betas[2][2] = {{1.0, 0.0}, {0.5, 0.25}};
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    for (const auto& be : betas)
      for (int64_t m : {1, 5, 9})
        for (int64_t incx : {1, 2}) {
          std::vector<double> x(2 * m * incx, 1.0), c(2 * m, 1.0);
          for (int64_t i = 0; i < m; ++i) x[2 * i * incx] = x_nan, c[2 * i] = c_nan;
          const int64_t n = 1, incy = 1, ldc = m;
          mb.fn("N", "N", &m, &n, alpha, x.data(), &incx, y, &incy, be, c.data(), &ldc);
          const bool unit = be[0] == 1.0;
          for (int64_t i = 0; i < 2 * m; ++i)
            EXPECT_EQ(bits_of(c[i]), bits_of(unit && i % 2 ? x_nan : c_nan))
                << mb.name << " m=" << m << " incx=" << incx << " beta=" << be[0] << " word " << i;
        }
  }
}

TEST(ZgemmK1, OperandsAgainstGuardPages) {
  std::mt19937_64 rng(23);
  const double al[2] = {0.5, -0.25};
  const double betas[4][2] = {{0, 0}, {1, 0}, {0.5, 0.5}, {0.5, 0.5}};
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    for (int64_t m = 1; m <= 17; ++m)
      for (int64_t incx : {1, 2})
        for (int bi = 0; bi < 4; ++bi) {
          const double* be = betas[bi];
          const double* alpha = bi == 3 ? betas[0] : al;  // the last: alpha zero, scale
          const int64_t n = 1, incy = 1, ldc = m;
          const size_t nx = size_t((m - 1) * incx + 1);
          qvn_test::guard_pages gx(16 * nx), gc(16 * size_t(m));
          double* x = gx.ending<double>(2 * nx);
          double* c = gc.ending<double>(2 * size_t(m));
          std::vector<double> xv = random_z(nx, rng), cv = random_z(size_t(m), rng), y = random_z(1, rng);
          std::memcpy(x, xv.data(), 16 * nx);
          std::memcpy(c, cv.data(), 16 * size_t(m));
          const char ta = 'C', tb = 'N';
          mb.fn(&ta, &tb, &m, &n, alpha, x, &incx, y.data(), &incy, be, c, &ldc);
          std::vector<double> got(c, c + 2 * m), want = cv;
          run_ref(mb.fused, ta, tb, m, n, alpha, xv.data(), incx, y.data(), incy, be, want.data(), ldc);
          ASSERT_EQ(first_diff(got, want), -1) << mb.name << " m=" << m << " incx=" << incx;
        }
  }
}

// An empty C: nothing read or written.
TEST(ZgemmK1, EmptyShapesTouchNothing) {
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    double c[4] = {5, 5, 5, 5};
    const double* bad = reinterpret_cast<const double*>(uintptr_t(16));
    const double al[2] = {1, 0}, be[2] = {0, 0};
    const int64_t zero = 0, two = 2, neg = -1, one = 1;
    mb.fn("N", "N", &zero, &two, al, bad, &one, bad, &one, be, c, &two);
    mb.fn("N", "N", &two, &neg, al, bad, &one, bad, &one, be, c, &two);
    for (double v : c) EXPECT_EQ(v, 5) << mb.name;
  }
}

// The gathering members with 16*incx past 2^31 bytes: eight elements 2 GiB
// apart in a sparse reservation give the same bits as a contiguous x.
TEST(ZgemmK1, GathersWithWideStrides) {
  const int64_t incx = int64_t{1} << 27, m = 8, n = 2, one = 1, ldc = 8;
  const size_t stride = size_t(16) * size_t(incx), page = qvn_test::page_size();
  const size_t span = stride * size_t(m - 1) + page;
  void* p = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) GTEST_SKIP() << "could not reserve " << span << " bytes of address space";
  char* base = static_cast<char*>(p);
  std::mt19937_64 rng(24);
  const std::vector<double> xv = random_z(size_t(m), rng), y = random_z(size_t(n), rng);
  for (int64_t i = 0; i < m; ++i) {
    ASSERT_EQ(0, mprotect(base + size_t(i) * stride, page, PROT_READ | PROT_WRITE));
    std::memcpy(base + size_t(i) * stride, &xv[size_t(2 * i)], 16);
  }
  const double* x = reinterpret_cast<const double*>(base);
  const double al[2] = {0.4, 0.9};
  const double betas[3][2] = {{0, 0}, {1, 0}, {-0.3, 0.2}};
  for (const member& mb : kMembers) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    for (const auto& be : betas)
      for (char ta : {'T', 'C'}) {
        std::vector<double> c = random_z(size_t(ldc * n), rng), w = c;
        mb.fn(&ta, "N", &m, &n, al, x, &incx, y.data(), &one, be, c.data(), &ldc);
        mb.fn(&ta, "N", &m, &n, al, xv.data(), &one, y.data(), &one, be, w.data(), &ldc);
        EXPECT_EQ(first_diff(c, w), -1) << mb.name << " " << ta;
      }
  }
  munmap(p, span);
}

}  // namespace

}  // namespace test_zgemm_k1
