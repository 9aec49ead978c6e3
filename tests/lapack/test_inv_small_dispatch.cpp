// The small-matrix inverse dispatchers: each CPU-type code reaches its own
// member. Every case runs in a fresh child (the CPU type and the slots are
// once-per-process state).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lapack/inverse/getri_small.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_inv_small_dispatch {

using namespace qvn;

namespace {

struct code_case {
  qvn_test::target t;
  const char* level;  // the QVN_DEBUG_CPU_TYPE level
  dgetri_small_fn* d;
  sgetri_small_fn* s;
  cgetri_small_fn* c;
};

const code_case k_cases[] = {
    {qvn_test::target::def, "0", def::dgetri_small_def, def::sgetri_small_def, def::cgetri_small_def},
    {qvn_test::target::mc, "2", mc::dgetri_small_mc, mc::sgetri_small_mc, mc::cgetri_small_mc},
    {qvn_test::target::mc3, "3", mc3::dgetri_small_mc3, mc3::sgetri_small_mc3, mc3::cgetri_small_mc3},
    {qvn_test::target::avx, "4", avx::dgetri_small_avx, avx::sgetri_small_avx, avx::cgetri_small_avx},
    {qvn_test::target::avx2, "5", avx2::dgetri_small_avx2, avx2::sgetri_small_avx2, avx2::cgetri_small_avx2},
    {qvn_test::target::avx512_tkr, "8", avx512_tkr::dgetri_small_avx512_tkr,
     avx512_tkr::sgetri_small_avx512_tkr, avx512_tkr::cgetri_small_avx512_tkr},
    {qvn_test::target::avx512, "7", avx512::dgetri_small_avx512, avx512::sgetri_small_avx512,
     avx512::cgetri_small_avx512},
};

// The bits of an order-9 inverse in each precision (fixed factors whose
// results depend on the rounding rule), as hexadecimal text.
std::string fingerprint(dgetri_small_fn* d, sgetri_small_fn* s, cgetri_small_fn* c) {
  const int64_t n = 9, lda = 9, lwork = 9;
  std::vector<double> dv(81);
  std::vector<float> sv(81), cv(162), w(18);
  std::vector<double> dw(9);
  const int64_t ipiv[] = {3, 2, 9, 4, 6, 6, 8, 8, 0};
  uint32_t seed = 2024;
  auto next = [&] { return (((seed = seed * 1103515245u + 12345u) >> 8) & 0xffff) * 0x1p-16 - 0.5; };
  for (int i = 0; i < 81; ++i) dv[i] = sv[i] = static_cast<float>(next() + (i % 10 == 0 ? 2.0 : 0.0));
  for (int i = 0; i < 162; ++i) cv[i] = static_cast<float>(next() + (i % 20 == 0 ? 2.0 : 0.0));
  int64_t info = 0;
  d(&n, dv.data(), &lda, ipiv, dw.data(), &lwork, &info);
  s(&n, sv.data(), &lda, ipiv, w.data(), &lwork, &info);
  c(&n, cv.data(), &lda, ipiv, w.data(), &lwork, &info);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t bytes) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  mix(dv.data(), dv.size() * sizeof(double));
  mix(sv.data(), sv.size() * sizeof(float));
  mix(cv.data(), cv.size() * sizeof(float));
  char line[64];
  std::snprintf(line, sizeof line, "%016llx %lld", static_cast<unsigned long long>(h),
                static_cast<long long>(info));
  return line;
}

TEST(InvSmallDispatch, EachCpuCodeTakesItsMember) {
  std::vector<std::string> seen;
  for (const code_case& c : k_cases) {
    if (!qvn_test::can_run_case(c.t, "CPU code", c.level)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          const std::string want = fingerprint(c.d, c.s, c.c);
          const std::string got =
              fingerprint(dgetri_small_dispatch, sgetri_small_dispatch, cgetri_small_dispatch);
          std::printf("%s|%s", want.c_str(), got.c_str());
        },
        {{"QVN_DEBUG_CPU_TYPE", c.level}});
    ASSERT_EQ(run.exit_code, 0) << c.level;
    const size_t bar = run.out.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(run.out.substr(bar + 1), run.out.substr(0, bar)) << "CPU level " << c.level;
    seen.push_back(run.out.substr(0, bar));
  }
  // The two rounding groups must give different bits here, or a slot
  // holding the other group's member would go unnoticed.
  if (seen.size() == sizeof k_cases / sizeof k_cases[0]) {
    EXPECT_NE(seen.front(), seen.back());
  }
}

}  // namespace

}  // namespace test_inv_small_dispatch
