// The SSYRK and CHERK kernels with vector loads and tails (the 4 x 4 direct
// and blocked SSYRK kernels, the CHERK direct kernels of every target) with
// A and C ending flush against a guard page: a load or store one element
// past either operand faults. Sizes leave every tail: k past the last full
// vector step, an odd pair, a chunk of one.
#include <algorithm>

#include "support/guard_pages.h"
#include "sym_test_util.h"

namespace test_sym_bounds {

namespace {

using namespace sym_test;
using qvn_test::guarded_array;

// A (a_floats) and C (c_floats) copied to the end of guarded regions, the
// call made there; C's stored triangle must come out finite.
template <class Call>
void at_guard(int64_t a_floats, int64_t c_floats, Call call) {
  guarded_array<float> ga(static_cast<size_t>(a_floats), true);
  guarded_array<float> gc(static_cast<size_t>(c_floats), true);
  const std::vector<float> a = wide(a_floats, 5), c = wide(c_floats, 6);
  std::copy(a.begin(), a.end(), ga.data);
  std::copy(c.begin(), c.end(), gc.data);
  call(ga.data, gc.data);
  for (int64_t i = 0; i < c_floats; ++i) ASSERT_TRUE(std::isfinite(gc.data[i])) << i;
}

struct real_member {
  target t;
  const char* name;
  qvn::ssyrk_piece_fn *small, *blocked;
};
const real_member kReal[] = {
    {target::avx, "ssyrk avx", &qvn::avx::ssyrk_small_avx, &qvn::avx::ssyrk_blocked_avx},
    {target::mc3, "ssyrk mc3", &qvn::mc3::ssyrk_small_mc3, &qvn::mc3::ssyrk_blocked_mc3},
    {target::mc, "ssyrk mc", &qvn::mc::ssyrk_small_mc, &qvn::mc::ssyrk_blocked_mc},
};

TEST(SymBounds, SsyrkKernelsStayInsideTheirOperands) {
  const float alpha = -1.0f, beta = 0.5f;
  for (const real_member& m : kReal) {
    if (!qvn_test::can_run_case(m.t, "bounds", m.name)) continue;
    for (int nt = 0; nt < 2; ++nt)
      for (int up = 0; up < 2; ++up) {
        const char* uplo = up ? "U" : "L";
        const char* trans = nt ? "N" : "T";
        SCOPED_TRACE(::testing::Message() << m.name << " notrans " << nt << " upper " << up);
        // The 4 x 4 kernel: blocks of 4 or 8 after t(0), then 3 or 7 left.
        for (int64_t k : {12, 16}) {
          const int64_t four = 4, lda = nt ? 4 : k, ldc = 4;
          at_guard(lda * (nt ? k : 4), 16, [&](float* a, float* c) {
            m.small(uplo, trans, &four, &k, &alpha, a, &lda, &beta, c, &ldc);
          });
        }
        // The blocked kernel: a block of 7 (odd: a lone column, single rows)
        // over chunks of 72 and 15.
        const int64_t n = 7, k = 87, lda = nt ? n : k, ldc = n;
        at_guard(lda * (nt ? k : n), n * n, [&](float* a, float* c) {
          m.blocked(uplo, trans, &n, &k, &alpha, a, &lda, &beta, c, &ldc);
        });
      }
  }
}

struct herk_member {
  target t;
  const char* name;
  qvn::ssyrk_piece_fn* small;  // thin targets
  qvn::cherk_fn* direct;       // def and the reproducible road
};
const herk_member kHerk[] = {
    {target::avx, "cherk avx", &qvn::avx::cherk_small_avx, nullptr},
    {target::mc3, "cherk mc3", &qvn::mc3::cherk_small_mc3, nullptr},
    {target::mc, "cherk mc", &qvn::mc::cherk_small_mc, nullptr},
    {target::def, "cherk def", nullptr, &qvn::def::cherk_small_def},
    {target::cbwr, "cherk cbwr", nullptr, &qvn::cbwr::cherk_small_cbwr},
};

TEST(SymBounds, CherkDirectKernelsStayInsideTheirOperands) {
  const float alpha = -1.0f, beta = 0.5f;
  for (const herk_member& m : kHerk) {
    if (!qvn_test::can_run_case(m.t, "bounds", m.name)) continue;
    for (int nt = 0; nt < 2; ++nt)
      for (int up = 0; up < 2; ++up) {
        const char* uplo = up ? "U" : "L";
        const char* trans = nt ? "N" : "C";
        SCOPED_TRACE(::testing::Message() << m.name << " notrans " << nt << " upper " << up);
        // n 7: a tile of 7, groups of four and single elements; k 63: a
        // chunk of 48 and one of 15 (odd: a last single product).
        const int64_t n = 7, k = 63, lda = nt ? n : k, ldc = n;
        at_guard(2 * lda * (nt ? k : n), 2 * n * n, [&](float* a, float* c) {
          if (m.small) m.small(uplo, trans, &n, &k, &alpha, a, &lda, &beta, c, &ldc);
          else m.direct(uplo, trans, &n, &k, &alpha, a, &lda, &beta, c, &ldc, 1, 1);
        });
      }
  }
}

}  // namespace

}  // namespace test_sym_bounds
