// SSYR2 in processes of their own (the processor type and reproducibility
// mode are read once per process): the dispatcher's choice per processor
// type and mode, the end of the process on an unsupported type, a filled
// slot called with every argument as passed, the length of uplo included;
// and the avx2, avx and mc3 members' choice of road by the mode.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "blas2/level2.h"
#include "blas2/syr2/syr2.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
extern std::atomic<ssyr2_fn*> ssyr2_slot;
}  // namespace qvn

namespace test_ssyr2_dispatch {

namespace {

using qvn_test::target;

// level: the QVN_DEBUG_CPU_TYPE value (level 8 gives the many-core type 6).
struct row {
  const char* level;
  const char* mode;
  target tg;
  qvn::ssyr2_fn* want;
};

const row rows[] = {
    {"7", nullptr, target::avx512, &qvn::avx512::ssyr2_avx512},
    {"8", nullptr, target::avx512_tkr, &qvn::avx512_tkr::ssyr2_avx512_tkr},
    {"5", nullptr, target::avx2, &qvn::avx2::ssyr2_avx2},
    {"5", "COMPATIBLE", target::avx2, &qvn::avx2::ssyr2_avx2},
    {"4", nullptr, target::avx, &qvn::avx::ssyr2_avx},
    {"3", nullptr, target::mc3, &qvn::mc3::ssyr2_mc3},
    {"3", "COMPATIBLE", target::mc3, &qvn::mc3::ssyr2_mc3},
    {"2", nullptr, target::mc, &qvn::mc::ssyr2_mc},
    {"2", "COMPATIBLE", target::cbwr, &qvn::cbwr::ssyr2_cbwr},
    {"0", nullptr, target::def, &qvn::def::ssyr2_def},
    {"0", "SSE2", target::cbwr, &qvn::cbwr::ssyr2_cbwr},
};

TEST(Ssyr2Dispatch, EachProcessorTypeFillsTheSlotWithItsMember) {
  for (const row& r : rows) {
    if (!qvn_test::can_run_case(r.tg, "processor type", r.level)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.level}};
    if (r.mode) env.push_back({"QVN_CBWR", r.mode});
    const qvn_test::child_result res = qvn_test::run_in_child(
        [&] {
          const int64_t n = 2, inc = 1;
          const float alpha = 1, x[2] = {1, 2}, y[2] = {3, 4};
          float a[4] = {0, 0, 0, 0};
          qvn::ssyr2_dispatch("U", &n, &alpha, x, &inc, y, &inc, a, &n, 1);
          // A(0,0) = 2*1*3, A(0,1) = 1*4 + 3*2, A(1,0) untouched
          const bool done = a[0] == 6 && a[2] == 10 && a[1] == 0;
          std::exit((qvn::ssyr2_slot.load() == r.want ? 0 : 1) | (done ? 0 : 2));
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "level " << r.level << " mode " << (r.mode ? r.mode : "OFF");
  }
}

TEST(Ssyr2Dispatch, UnsupportedProcessorTypeEndsTheFirstCall) {
  const qvn_test::child_result res = qvn_test::run_in_child(
      [] {
        const int64_t n = 1, inc = 1;
        float v = 1;
        qvn::ssyr2_dispatch("U", &n, &v, &v, &inc, &v, &inc, &v, &n, 1);
        std::printf("returned");
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(res.exit_code, 1);
  EXPECT_EQ(res.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
}

const void* seen[9];
int64_t seen_len;
void record(QVN_SSYR2_PARAMS) {
  const void* args[9] = {uplo, n, alpha, x, incx, y, incy, a, lda};
  for (int k = 0; k < 9; ++k) seen[k] = args[k];
  seen_len = uplo_len;
}

TEST(Ssyr2Dispatch, FilledSlotIsCalledWithEveryArgumentAsPassed) {
  const qvn_test::child_result res = qvn_test::run_in_child(
      [] {
        qvn::ssyr2_slot.store(&record);
        const char uplo[] = "Lower";
        const int64_t n = 1, incx = 1, incy = 1, lda = 1;
        const float alpha = 1, x = 1, y = 1;
        float a = 0;
        qvn::ssyr2_dispatch(uplo, &n, &alpha, &x, &incx, &y, &incy, &a, &lda, 5);
        const void* want[9] = {uplo, &n, &alpha, &x, &incx, &y, &incy, &a, &lda};
        int bad = 0;
        for (int k = 0; k < 9; ++k) bad += seen[k] != want[k];
        std::exit(bad + (seen_len != 5 ? 10 : 0) + (a != 0 ? 100 : 0));
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});  // choosing would end the process
  EXPECT_EQ(res.exit_code, 0) << res.out;
}

// The avx2, avx and mc3 members against their reproducible roads on two
// order-1 lower triangles, where the two roads round A(n,n) apart (doubled
// alpha or doubled x): equal on both exactly when the member took the
// reproducible road.
TEST(Ssyr2Dispatch, ReproducibilityModeChoosesTheMembersRoad) {
  struct pair {
    const char* name;
    target tg;
    qvn::ssyr2_fn* member;
    qvn::ssyr2_fn* cbwr;
  };
  const pair pairs[] = {
      {"ssyr2_avx2", target::avx2, &qvn::avx2::ssyr2_avx2, &qvn::avx2::ssyr2_cbwr_path_avx2},
      {"ssyr2_avx", target::avx, &qvn::avx::ssyr2_avx, &qvn::avx::ssyr2_cbwr_path_avx},
      {"ssyr2_mc3", target::mc3, &qvn::mc3::ssyr2_mc3, &qvn::mc3::ssyr2_cbwr_path_mc3},
  };
  for (const pair& pr : pairs) {
    if (!qvn_test::can_run_case(pr.tg, "member", pr.name)) continue;
    for (const char* mode : {"", "COMPATIBLE", "AUTO"}) {
      const qvn_test::child_result res = qvn_test::run_in_child(
          [&] {
            const int64_t n = 1, inc = 1;
            const float data[2][3] = {{0.1f, 0.9f, 3.1f}, {0x1.24924ap-4f, 0x1.ee147ap-1f, 0x1.7f5c28p+1f}};
            bool equal = true;
            for (const auto& d : data) {
              float m = -1, c = -1;
              pr.member("L", &n, &d[0], &d[1], &inc, &d[2], &inc, &m, &n, 1);
              pr.cbwr("L", &n, &d[0], &d[1], &inc, &d[2], &inc, &c, &n, 1);
              equal = equal && m == c;
            }
            std::exit(equal ? 1 : 0);
          },
          mode[0] ? qvn_test::env_list{{"QVN_CBWR", mode}} : qvn_test::env_list{});
      EXPECT_EQ(res.exit_code, mode[0] ? 1 : 0) << pr.name << " mode '" << mode << "'";
    }
  }
}

}  // namespace

}  // namespace test_ssyr2_dispatch
