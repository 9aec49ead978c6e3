// strsv_dispatch and ctrsv_dispatch reach the variant of each CPU type: every check runs in
// a fresh child process of a program that has called nothing before, so the
// CPU type and the dispatch slots are chosen anew under each setting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas2/trsv/trsv.h"
#include "ctrsv_cases.h"
#include "strsv_cases.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_trsv_dispatch {

namespace {

using namespace strsv_test;

void solve(qvn::strsv_fn f, char uplo, char trans, char diag, problem& p) {
  f(&uplo, &trans, &diag, &p.n, p.a.p, &p.lda, p.x.p, &p.incx, 1, 1, 1);
}

// Each QVN_DEBUG_CPU_TYPE level reaches its target's variant (def and mc
// the reproducible one when the mode is on; level 8 is the many-core
// target, level 6 stands for avx2), in a fresh process each.
TEST(TrsvDispatch, EachCpuTypeReachesItsVariants) {
  struct row {
    const char* code;
    const char* cbwr;
    target t;
  };
  const row rows[] = {
      {"0", nullptr, target::def},       {"2", nullptr, target::mc},
      {"3", nullptr, target::mc3},       {"4", nullptr, target::avx},
      {"5", nullptr, target::avx2},      {"8", nullptr, target::avx512_tkr},
      {"7", nullptr, target::avx512},    {"0", "COMPATIBLE", target::cbwr},
      {"2", "COMPATIBLE", target::cbwr},
  };
  for (const row& r : rows) {
    if (!qvn_test::can_run_case(r.t, "dispatch to", qvn_test::target_name(r.t))) continue;
    qvn::strsv_fn want = nullptr;
    qvn::ctrsv_fn cwant = nullptr;
    for (const member& m : members())
      if (m.t == r.t) want = m.driver;
    for (const ctrsv_test::member& m : ctrsv_test::members())
      if (m.t == r.t) cwant = m.driver;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.code}};
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const qvn_test::child_result res = qvn_test::run_in_child(
        [&] {
          int bad = 0;
          // Inputs on which the targets' op T sums round apart, and x placed
          // one float off 16 bytes so the def peel shows.
          for (char uplo : {'U', 'L'})
            for (char trans : {'N', 'T'}) {
              problem a(77, 77, 1, uplo == 'U', false, 12, 0, 1), b(77, 77, 1, uplo == 'U', false, 12, 0, 1);
              solve(&qvn::strsv_dispatch, uplo, trans, 'N', a);
              solve(want, uplo, trans, 'N', b);
              if (std::memcmp(a.x.p, b.x.p, 77 * sizeof(float)) != 0) {
                std::printf("%c%c differs ", uplo, trans);
                ++bad;
              }
            }
          for (char uplo : {'U', 'L'})
            for (char trans : {'N', 'C'}) {
              ctrsv_test::problem a(77, 77, 1, uplo == 'U', false, 12, 2, 0);
              ctrsv_test::problem b(77, 77, 1, uplo == 'U', false, 12, 2, 0);
              char d = 'N';
              qvn::ctrsv_dispatch(&uplo, &trans, &d, &a.n, a.a.p, &a.lda, a.x.p, &a.incx, 1, 1, 1);
              cwant(&uplo, &trans, &d, &b.n, b.a.p, &b.lda, b.x.p, &b.incx, 1, 1, 1);
              if (std::memcmp(a.x.p, b.x.p, a.span() * sizeof(float)) != 0) {
                std::printf("complex %c%c differs ", uplo, trans);
                ++bad;
              }
            }
          std::exit(bad);
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "level " << r.code << (r.cbwr ? " with the mode on" : "") << ": "
                                << res.out;
  }
}

}  // namespace

}  // namespace test_trsv_dispatch
