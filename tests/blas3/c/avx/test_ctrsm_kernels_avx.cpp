// The avx CTRSM packing and solve micro-kernels, bit for bit against their
// reference programs: the packed stream of every side, triangle, op and
// diagonal (with the documented orders spelled out for two blocks), the
// twelve kernels over their block and strip sizes, their bounds (nothing
// outside the strips, the packed block or the work area is touched, with
// guard pages behind each) and their empty calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blas3/c/avx/ctrsm_avx.h"
#include "ctrsm_avx_ref.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrsm_kernels_avx {

namespace {

using qvn_test::target;
namespace R = ctrsm_avx_ref;

std::vector<float> matrix(int64_t order, int64_t lda, uint32_t seed) {
  std::vector<float> a(static_cast<size_t>(2 * lda * order));
  ctrsm_ref::fill_triangle(a.data(), order, lda, seed);
  return a;
}

void pack(char side, char uplo, char op, char diag, int64_t n, const float* a, int64_t lda,
          float* out) {
  (side == 'L' ? qvn::avx::ctrsm_pack_diag_inv_left_avx : qvn::avx::ctrsm_pack_diag_inv_right_avx)(
      &side, &uplo, &op, &diag, &n, a, &lda, out);
}

TEST(CtrsmPackAvx, EveryCaseMatchesTheDocumentedStream) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 3;
  for (const R::coef_case& cs : R::k_cases)
    for (char diag : {'N', 'U'})
      for (int64_t n : cs.side == 'L' ? std::vector<int64_t>{4, 8, 12, 20}
                                      : std::vector<int64_t>{1, 2, 3, 4, 5, 8, 13}) {
        const int64_t lda = n + 3;
        std::vector<float> a = matrix(n, lda, ++seed);
        if (diag == 'U')  // a unit diagonal is never read
          for (int64_t k = 0; k < n; ++k) a[2 * k * (lda + 1)] = NAN;
        const std::vector<float> want =
            R::packed(R::make(cs.side, cs.uplo, cs.op, a.data(), lda, n), diag == 'U', cs.side == 'L' ? 4 : 2);
        std::vector<float> got(want.size() + 8, 7.0f);
        // Lower-case letters decode alike.
        pack(cs.side, static_cast<char>(cs.uplo | 0x20), static_cast<char>(cs.op | 0x20),
             static_cast<char>(diag | 0x20), n, a.data(), lda, got.data());
        ASSERT_TRUE(ctrsm_ref::same_bits(got.data(), want.data(), static_cast<int64_t>(want.size())))
            << cs.side << cs.uplo << cs.op << diag << " n=" << n;
        for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 7.0f) << "written past the block";
      }
}

// Two orders spelled out by element: side L, n = 8, uplo L, op N and side
// R, n = 5, uplo U, op N, both non-unit. Entry -1 - k stands for the
// reciprocal of A(k, k).
TEST(CtrsmPackAvx, DocumentedOrders) {
  QVN_REQUIRE_TARGET(target::avx);
  struct order_case {
    char side, uplo;
    int64_t n;
    std::vector<std::pair<int, int>> seq;
  };
  const order_case cases[] = {
      {'L', 'L', 8, {{-1, 0}, {1, 0}, {-1, 1}, {2, 0}, {2, 1}, {-1, 2}, {3, 0}, {3, 1}, {3, 2}, {-1, 3},
                     {4, 0}, {5, 0}, {6, 0}, {7, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 1},
                     {4, 2}, {5, 2}, {6, 2}, {7, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3},
                     {-1, 4}, {5, 4}, {-1, 5}, {6, 4}, {6, 5}, {-1, 6}, {7, 4}, {7, 5}, {7, 6}, {-1, 7}}},
      {'R', 'U', 5, {{-1, 0}, {0, 1}, {-1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {-1, 2}, {2, 3}, {-1, 3},
                     {0, 4}, {1, 4}, {2, 4}, {3, 4}, {-1, 4}}},
  };
  for (const order_case& oc : cases) {
    const int64_t lda = oc.n + 1;
    const std::vector<float> a = matrix(oc.n, lda, 11);
    std::vector<float> got(2 * oc.seq.size());
    pack(oc.side, oc.uplo, 'N', 'N', oc.n, a.data(), lda, got.data());
    for (size_t e = 0; e < oc.seq.size(); ++e) {
      const auto [i, j] = oc.seq[e];
      float want[2];
      if (i < 0) {
        const double x = a[2 * j * (lda + 1)], y = a[2 * j * (lda + 1) + 1];
        want[0] = static_cast<float>(x / (x * x + y * y));
        want[1] = static_cast<float>(-y / (x * x + y * y));
      } else {
        want[0] = a[2 * (i + j * lda)], want[1] = a[2 * (i + j * lda) + 1];
      }
      ASSERT_TRUE(ctrsm_ref::same_bits(&got[2 * e], want, 2)) << oc.side << " entry " << e;
    }
  }
}

// The reciprocal of an op C element is formed from (a - 0, 0 - b): for
// (-2, +0) its imaginary part is -0 (a sign flip of b would give +0).
TEST(CtrsmPackAvx, ConjugateReciprocalOfARealElement) {
  QVN_REQUIRE_TARGET(target::avx);
  const float a[2] = {-2.0f, 0.0f};
  float got[2];
  pack('R', 'U', 'C', 'N', 1, a, 1, got);
  EXPECT_EQ(got[0], -0.5f);
  EXPECT_TRUE(got[1] == 0.0f && std::signbit(got[1]));
}

struct kernel_case {
  const char* name;
  qvn::ctrsm_solve_avx_sig* fn;
  char side, uplo;  // a (side, uplo, op N) case that selects this kernel
  bool unit;
  int h;  // strip height (right) or width (left)
};
const kernel_case k_kernels[] = {
    {"left_upper_recip", qvn::avx::ctrsm_solve_left_upper_recip_avx, 'L', 'U', false, 8},
    {"left_upper_unit", qvn::avx::ctrsm_solve_left_upper_unit_avx, 'L', 'U', true, 8},
    {"left_lower_recip", qvn::avx::ctrsm_solve_left_lower_recip_avx, 'L', 'L', false, 8},
    {"left_lower_unit", qvn::avx::ctrsm_solve_left_lower_unit_avx, 'L', 'L', true, 8},
    {"right_upper_recip_m16", qvn::avx::ctrsm_solve_right_upper_recip_m16_avx, 'R', 'U', false, 16},
    {"right_upper_recip_m8", qvn::avx::ctrsm_solve_right_upper_recip_m8_avx, 'R', 'U', false, 8},
    {"right_upper_unit_m16", qvn::avx::ctrsm_solve_right_upper_unit_m16_avx, 'R', 'U', true, 16},
    {"right_upper_unit_m8", qvn::avx::ctrsm_solve_right_upper_unit_m8_avx, 'R', 'U', true, 8},
    {"right_lower_recip_m16", qvn::avx::ctrsm_solve_right_lower_recip_m16_avx, 'R', 'L', false, 16},
    {"right_lower_recip_m8", qvn::avx::ctrsm_solve_right_lower_recip_m8_avx, 'R', 'L', false, 8},
    {"right_lower_unit_m16", qvn::avx::ctrsm_solve_right_lower_unit_m16_avx, 'R', 'L', true, 16},
    {"right_lower_unit_m8", qvn::avx::ctrsm_solve_right_lower_unit_m8_avx, 'R', 'L', true, 8},
};

// One kernel call on a B with spare rows and columns around the strips,
// against the reference substitution; everything outside stays as it was.
void check_kernel(const kernel_case& kc, char op, int64_t order, int64_t count, uint32_t seed) {
  const bool left = kc.side == 'L';
  const char uplo = op == 'N' ? kc.uplo : (kc.uplo == 'U' ? 'L' : 'U');
  const int64_t lda = order + 2;
  const std::vector<float> a = matrix(order, lda, seed);
  const int64_t rows = left ? order : count, cols = left ? count : order;
  const int64_t ldb = rows + 3, off = 1;  // one spare row above, two below, one column after
  std::vector<float> b(static_cast<size_t>(2 * ldb * (cols + 1)));
  ctrsm_ref::fill_wide(b.data(), static_cast<int64_t>(b.size()), seed + 1);
  std::vector<float> want = b;
  const R::coefs k = R::make(kc.side, uplo, op, a.data(), lda, order);
  R::solve(left, k, kc.unit, count, want.data() + 2 * off, ldb);
  std::vector<float> packed = R::packed(k, kc.unit, left ? 4 : 2);
  packed.push_back(0.0f);
  std::vector<float> work(static_cast<size_t>(order * 2 * kc.h * 2 + 2));
  kc.fn(&order, &count, packed.data(), work.data(), b.data() + 2 * off, &ldb);
  ASSERT_TRUE(ctrsm_ref::same_bits(b.data(), want.data(), static_cast<int64_t>(b.size())))
      << kc.name << " op " << op << " order=" << order << " count=" << count;
}

TEST(CtrsmSolveAvx, KernelsMatchTheSubstitutionBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 100;
  for (const kernel_case& kc : k_kernels) {
    const std::vector<int64_t> orders =
        kc.side == 'L' ? std::vector<int64_t>{4, 8, 12, 20} : std::vector<int64_t>{1, 2, 3, 4, 5, 8, 9};
    for (char op : {'N', 'T', 'C'})
      for (int64_t order : orders)
        for (int64_t strips : {1, 3}) check_kernel(kc, op, order, strips * kc.h, seed += 2);
  }
}

// Nothing is read or written for an empty count, or on the left for an
// order below 4 (null operands would fault).
TEST(CtrsmSolveAvx, EmptyCallsTouchNothing) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kernel_case& kc : k_kernels) {
    const int64_t ldb = 4;
    for (int64_t order : {0, 2, 5})
      for (int64_t count : {-8, 0}) kc.fn(&order, &count, nullptr, nullptr, nullptr, &ldb);
    if (kc.side == 'L')
      for (int64_t order : {0, 3}) {
        const int64_t count = 8;
        kc.fn(&order, &count, nullptr, nullptr, nullptr, &ldb);
      }
  }
}

// Packed block, work area and B each flush against a guard page, with
// ldb equal to the strip's extent.
TEST(CtrsmSolveAvx, OperandsEndAtGuardPages) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const kernel_case& kc : k_kernels)
    for (int64_t order : {4, 5, 8}) {
      const bool left = kc.side == 'L';
      if (left && order % 4 != 0) continue;
      const int64_t count = kc.h, lda = order;
      const std::vector<float> a = matrix(order, lda, 7);
      const R::coefs k = R::make(kc.side, kc.uplo, 'N', a.data(), lda, order);
      const std::vector<float> pk = R::packed(k, kc.unit, left ? 4 : 2);
      const int64_t rows = left ? order : count, cols = left ? count : order, ldb = rows;
      const size_t bfl = static_cast<size_t>(2 * ldb * cols), wfl = static_cast<size_t>(order * 4 * kc.h);
      qvn_test::guard_pages gp(pk.size() * 4 + 4), gw(wfl * 4), gb(bfl * 4);
      ASSERT_TRUE(gp.map && gw.map && gb.map);
      float* p = reinterpret_cast<float*>(gp.map + gp.page + gp.span) - pk.size();
      float* w = reinterpret_cast<float*>(gw.map + gw.page + gw.span) - wfl;
      float* bb = reinterpret_cast<float*>(gb.map + gb.page + gb.span) - bfl;
      if (!pk.empty()) std::memcpy(p, pk.data(), pk.size() * 4);
      std::vector<float> b(bfl);
      ctrsm_ref::fill_wide(b.data(), static_cast<int64_t>(bfl), 9);
      std::vector<float> want = b;
      R::solve(left, k, kc.unit, count, want.data(), ldb);
      std::memcpy(bb, b.data(), bfl * 4);
      kc.fn(&order, &count, p, w, bb, &ldb);
      ASSERT_TRUE(ctrsm_ref::same_bits(bb, want.data(), static_cast<int64_t>(bfl))) << kc.name << " order=" << order;
    }
}

}  // namespace

}  // namespace test_ctrsm_kernels_avx
