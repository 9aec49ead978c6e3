// The DGEMM dispatcher: the slot takes dgemm_def on CPU-type code 0 with
// the reproducibility mode OFF, dgemm_cbwr on codes 0 and 2 whenever the
// mode is not OFF, dgemm_mc, dgemm_mc3 and dgemm_avx on codes 2, 3 and 4
// otherwise (mc3 and avx whatever the mode); the other codes take the
// classic driver until their own variants are in the build table.
// Unsupported codes end the process.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blas3/d/dgemm.h"
#include "runtime/cpu.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using dgemm_slot_fn = decltype(&::qvn::def::dgemm_def);
extern std::atomic<dgemm_slot_fn> dgemm_slot;
}  // namespace qvn

namespace test_dgemm_dispatch {

namespace {

TEST(DgemmDispatch, SlotTakesTheClassicTwinOfTheMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::dgemm_slot_fn want;
  };
  // (Code 6 is left out: the override reaches it only on a processor with
  // the many-core features; elsewhere it gives 5.)
  const pick picks[] = {{"0", nullptr, target::def, qvn::def::dgemm_def},
                        {"0", "COMPATIBLE", target::def, qvn::cbwr::dgemm_cbwr},
                        {"0", "AUTO", target::def, qvn::cbwr::dgemm_cbwr},
                        {"2", nullptr, target::mc, qvn::mc::dgemm_mc},
                        {"2", "AUTO", target::mc, qvn::cbwr::dgemm_cbwr},
                        {"3", nullptr, target::mc3, qvn::mc3::dgemm_mc3},
                        {"3", "AUTO", target::mc3, qvn::mc3::dgemm_mc3},
                        {"4", nullptr, target::avx, qvn::avx::dgemm_avx},
                        {"4", "AUTO", target::avx, qvn::avx::dgemm_avx},
                        {"5", nullptr, target::avx2, qvn::avx2::dgemm_avx2},
                        {"7", nullptr, target::avx512, qvn::avx512::dgemm_avx512}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t m = 2, n = 2, k = 2, ld = 2;
          const double a[4] = {1, 2, 3, 4}, b[4] = {1, 0, 0, 1}, al = 1, be = 0;
          double c[4] = {9, 9, 9, 9};
          qvn::dgemm_dispatch("N", "N", &m, &n, &k, &al, a, &ld, b, &ld, &be, c, &ld);
          const bool right = qvn::dgemm_slot.load() == p.want && c[0] == 1 && c[1] == 2 && c[2] == 3 && c[3] == 4;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

TEST(DgemmDispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t one = 1;
        const double a = 1, al = 1, be = 0;
        double c = 0;
        qvn::dgemm_dispatch("N", "N", &one, &one, &one, &al, &a, &one, &a, &one, &be, &c, &one);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_dgemm_dispatch
