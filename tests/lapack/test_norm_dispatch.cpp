// The norm dispatchers: each CPU-type code gets its own variant, code 1 ends
// the process with the catalog message. Every case runs in a fresh child
// (the CPU type and the slots are once-per-process state), so nothing here
// may ask for the CPU type in the parent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lapack/lapack.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_norm_dispatch {

using namespace qvn;

namespace {

struct code_case {
  qvn_test::target t;
  const char* level;  // the QVN_DEBUG_CPU_TYPE level
  int32_t code;       // the CPU-type code it selects
  dlange_fn* d;
  slange_fn* s;
  clange_fn* c;
  slansy_fn* y;
};

const code_case k_cases[] = {
    {qvn_test::target::def, "0", 0, def::dlange_def, def::slange_def, def::clange_def, def::slansy_def},
    {qvn_test::target::mc, "2", 2, mc::dlange_mc, mc::slange_mc, mc::clange_mc, mc::slansy_mc},
    {qvn_test::target::mc3, "3", 3, mc3::dlange_mc3, mc3::slange_mc3, mc3::clange_mc3, mc3::slansy_mc3},
    {qvn_test::target::avx, "4", 4, avx::dlange_avx, avx::slange_avx, avx::clange_avx, avx::slansy_avx},
    {qvn_test::target::avx2, "5", 5, avx2::dlange_avx2, avx2::slange_avx2, avx2::clange_avx2, avx2::slansy_avx2},
    {qvn_test::target::avx512_tkr, "8", 6, avx512_tkr::dlange_avx512_tkr, avx512_tkr::slange_avx512_tkr, avx512_tkr::clange_avx512_tkr, avx512_tkr::slansy_avx512_tkr},
    {qvn_test::target::avx512, "7", 7, avx512::dlange_avx512, avx512::slange_avx512, avx512::clange_avx512, avx512::slansy_avx512},
};

// Prints the one-norms (and the double Frobenius norm) of a fixed matrix
// through the given functions, in hexadecimal.
std::string norms(dlange_fn* d, slange_fn* s, clange_fn* c, slansy_fn* y) {
  const int64_t m = 77, n = 2, lda = 77, ny = 9;
  std::vector<double> dv(m * n);
  std::vector<float> sv(2 * m * n);
  uint32_t seed = 12345;
  for (auto& v : dv) v = ((seed = seed * 1103515245u + 12345u) >> 8) * 0x1p-20 - 3.0;
  for (auto& v : sv) v = static_cast<float>(((seed = seed * 1103515245u + 12345u) >> 8) * 0x1p-21 - 1.5);
  std::vector<double> dw(m);
  std::vector<float> sw(m);
  char line[256];
  std::snprintf(line, sizeof line, "%a %a %a %a %a", d("O", &m, &n, dv.data(), &lda, dw.data(), 1),
                (double)s("O", &m, &n, sv.data(), &lda, sw.data(), 1),
                (double)c("O", &m, &n, sv.data(), &lda, sw.data(), 1),
                d("F", &m, &n, dv.data(), &lda, dw.data(), 1),
                (double)y("O", "L", &ny, sv.data(), &ny, sw.data(), 1, 1));
  return line;
}

TEST(NormDispatch, EachCpuCodeTakesItsVariant) {
  std::vector<std::string> seen;
  for (const code_case& c : k_cases) {
    if (!qvn_test::can_run_case(c.t, "CPU code", c.level)) continue;
    const auto run = qvn_test::run_in_child(
        [&] {
          const std::string want = norms(c.d, c.s, c.c, c.y);
          const std::string got = norms(DLANGE, SLANGE, CLANGE, SLANSY);
          std::printf("%s|%s", want.c_str(), got.c_str());
        },
        {{"QVN_DEBUG_CPU_TYPE", c.level}});
    ASSERT_EQ(run.exit_code, 0) << c.level;
    const size_t bar = run.out.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(run.out.substr(bar + 1), run.out.substr(0, bar)) << "CPU code " << c.code;
    seen.push_back(run.out.substr(0, bar));
  }
  // The matrix is chosen so that the groupings give different bits: the
  // check above would not notice a wrong slot otherwise.
  int distinct = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    bool fresh = true;
    for (size_t j = 0; j < i; ++j) fresh = fresh && seen[j] != seen[i];
    distinct += fresh;
  }
  if (seen.size() == sizeof k_cases / sizeof k_cases[0]) {
    EXPECT_GE(distinct, 4);
  }
}

TEST(NormDispatch, UnsupportedCodeEndsTheProcess) {
  const auto bad = qvn_test::run_in_child(
      [] {
        const int64_t m = 1;
        float a = 1, w;
        CLANGE("M", &m, &m, &a, &m, &w, 1);
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

}  // namespace

}  // namespace test_norm_dispatch
