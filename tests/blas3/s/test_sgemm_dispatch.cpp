// The SGEMM dispatcher: the slot takes sgemm_def on CPU-type code 0 with
// the reproducibility mode OFF, sgemm_cbwr on codes 0 and 2 whenever the
// mode is not OFF, the target's own road on codes 2 (mode OFF), 3 and 4,
// and sgemm_def on the codes whose variants are not in the build table.
// Unsupported codes end the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "blas3/s/sgemm.h"
#include "blas3/s/sl3x_members.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using sgemm_slot_fn = decltype(&::qvn::def::sgemm_def);
extern std::atomic<sgemm_slot_fn> sgemm_slot;
}  // namespace qvn

namespace test_sgemm_dispatch {

namespace {

TEST(SgemmDispatch, SlotTakesTheClassicTwinOfTheMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::sgemm_slot_fn want;
  };
  const pick picks[] = {{"0", nullptr, target::def, qvn::def::sgemm_def},
                        {"0", "COMPATIBLE", target::def, qvn::cbwr::sgemm_cbwr},
                        {"0", "AUTO", target::def, qvn::cbwr::sgemm_cbwr},
                        {"2", nullptr, target::mc, qvn::mc::sgemm_mc},
                        {"2", "AUTO", target::mc, qvn::cbwr::sgemm_cbwr},
                        {"3", nullptr, target::mc3, qvn::mc3::sgemm_mc3},
                        {"4", "AUTO", target::avx, qvn::avx::sgemm_avx},
                        {"5", nullptr, target::avx2, qvn::avx2::sgemm_avx2},
                        {"7", nullptr, target::avx512, qvn::avx512::sgemm_avx512}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t m = 2, n = 2, k = 2, ld = 2;
          const float a[4] = {1, 2, 3, 4}, b[4] = {1, 0, 0, 1}, al = 1, be = 0;
          float c[4] = {9, 9, 9, 9};
          qvn::sgemm_dispatch("N", "N", &m, &n, &k, &al, a, &ld, b, &ld, &be, c, &ld);
          const bool right = qvn::sgemm_slot.load() == p.want && c[0] == 1 && c[1] == 2 && c[2] == 3 && c[3] == 4;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

TEST(SgemmDispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t one = 1;
        const float a = 1, al = 1, be = 0;
        float c = 0;
        qvn::sgemm_dispatch("N", "N", &one, &one, &one, &al, &a, &one, &a, &one, &be, &c, &one);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_sgemm_dispatch
