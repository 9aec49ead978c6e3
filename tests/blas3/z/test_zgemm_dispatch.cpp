// The ZGEMM dispatchers pick their members by processor type and mode, as
// the build table says: in a child per type, zgemm_dispatch and
// zgemm_k1_dispatch give the bits of the member they should have chosen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/z/zgemm.h"
#include "support/child.h"
#include "support/targets.h"
#include "zgemm_test_util.h"

namespace test_zgemm_dispatch {

namespace {

using namespace ztest;
using qvn_test::target;

TEST(ZgemmDispatch, EachProcessorTypePicksItsMembers) {
  struct row {
    const char* code;
    const char* cbwr;
    target needs;
    qvn::gemm_sig<double>* gemm;
    qvn::gemm_k1_sig<double>* k1;
  };
  const row rows[] = {
      {"0", nullptr, target::def, qvn::def::zgemm_def, qvn::def::zgemm_k1_def},
      {"0", "COMPATIBLE", target::cbwr, qvn::cbwr::zgemm_cbwr, qvn::cbwr::zgemm_k1_cbwr},
      // mc: the classic driver until the mc variant is dispatched.
      {"2", nullptr, target::mc, qvn::mc::zgemm_mc, qvn::mc::zgemm_k1_mc},
      {"2", "AUTO", target::cbwr, qvn::cbwr::zgemm_cbwr, qvn::cbwr::zgemm_k1_cbwr},
      {"3", nullptr, target::mc3, qvn::mc3::zgemm_mc3, qvn::mc3::zgemm_k1_mc3},
      {"4", nullptr, target::avx, qvn::avx::zgemm_avx, qvn::avx::zgemm_k1_avx},
      {"5", nullptr, target::avx2, qvn::def::zgemm_def, qvn::avx2::zgemm_k1_avx2},
      {"6", nullptr, target::avx512_tkr, qvn::def::zgemm_def, qvn::avx512_tkr::zgemm_k1_avx512_tkr},
      {"7", nullptr, target::avx512, qvn::def::zgemm_def, qvn::avx512::zgemm_k1_avx512},
  };
  for (const row& r : rows) {
    if (!qvn_test::can_run_case(r.needs, "CPU type", r.code)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.code}};
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const auto res = qvn_test::run_in_child(
        [&] {
          std::mt19937_64 rng(81);
          const int64_t m = 37, n = 21, k = 70, ld = 70, one = 1;
          std::vector<double> a = random_z(size_t(ld * 70), rng), b = random_z(size_t(ld * 70), rng);
          std::vector<double> c1 = random_z(size_t(ld * n), rng), c2 = c1;
          const double alpha[2] = {0.75, 0.25}, beta[2] = {1.5, -0.5};
          qvn::zgemm_dispatch("T", "C", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, beta, c1.data(), &ld);
          r.gemm("T", "C", &m, &n, &k, alpha, a.data(), &ld, b.data(), &ld, beta, c2.data(), &ld);
          if (first_diff(c1, c2) != -1) std::exit(3);
          std::vector<double> d1 = random_z(size_t(ld * n), rng), d2 = d1;
          qvn::zgemm_k1_dispatch("C", "N", &m, &n, alpha, a.data(), &one, b.data(), &ld, beta, d1.data(), &ld);
          r.k1("C", "N", &m, &n, alpha, a.data(), &one, b.data(), &ld, beta, d2.data(), &ld);
          if (first_diff(d1, d2) != -1) std::exit(4);
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "CPU type " << r.code << (r.cbwr ? " reproducible" : "") << ": " << res.out;
  }
}

}  // namespace

}  // namespace test_zgemm_dispatch
