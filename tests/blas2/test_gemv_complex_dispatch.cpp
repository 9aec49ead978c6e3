// The complex GEMV dispatchers and forwarders reach the member of the
// processor type (and, on the def and mc types, the reproducible member when
// the reproducibility mode is not OFF), with every argument passed through.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/cgemv.h"
#include "blas2/level2_complex.h"
#include "blas2/zgemv.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_gemv_complex_dispatch {

namespace {

using qvn_test::target;

struct row {
  const char* code;
  const char* cbwr;
  target t;
  qvn::cgemv_sig* c;
  qvn::zgemv_sig* z;
};

const row rows[] = {
    {"0", nullptr, target::def, &qvn::def::cgemv_def, &qvn::def::zgemv_def},
    {"2", nullptr, target::mc, &qvn::mc::cgemv_mc, &qvn::mc::zgemv_mc},
    {"3", nullptr, target::mc3, &qvn::mc3::cgemv_mc3, &qvn::mc3::zgemv_mc3},
    {"4", nullptr, target::avx, &qvn::avx::cgemv_avx, &qvn::avx::zgemv_avx},
    {"5", nullptr, target::avx2, &qvn::avx2::cgemv_avx2, &qvn::avx2::zgemv_avx2},
    {"7", nullptr, target::avx512, &qvn::avx512::cgemv_avx512, &qvn::avx512::zgemv_avx512},
    {"0", "COMPATIBLE", target::cbwr, &qvn::cbwr::cgemv_cbwr, &qvn::cbwr::zgemv_cbwr},
    {"2", "COMPATIBLE", target::cbwr, &qvn::cbwr::cgemv_cbwr, &qvn::cbwr::zgemv_cbwr},
};

// Number of calls on which f and g give different bits (0 when they agree):
// every operation, unit and non-unit increments, data spread over binades.
template <class T, class F>
int disagreements(F* f, F* g) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<T> u(-1, 1);
  std::uniform_int_distribution<int> e(-20, 20);
  int bad = 0;
  for (char op : {'N', 'T', 'C'})
    for (int64_t incx : {1, 2}) {
      const int64_t m = 37, n = 5, lda = 38, incy = 1;
      std::vector<T> a(2 * lda * n), x(2 * 40 * incx), y(2 * 40);
      for (auto* v : {&a, &x, &y})
        for (T& s : *v) s = std::ldexp(u(rng), e(rng));
      const T alpha[2] = {u(rng), u(rng)}, beta[2] = {u(rng), u(rng)};
      std::vector<T> y2 = y;
      const char tr[2] = {op, 0};
      f(tr, &m, &n, alpha, a.data(), &lda, x.data(), &incx, beta, y.data(), &incy);
      g(tr, &m, &n, alpha, a.data(), &lda, x.data(), &incx, beta, y2.data(), &incy);
      bad += std::memcmp(y.data(), y2.data(), y.size() * sizeof(T)) != 0;
    }
  return bad;
}

TEST(GemvComplexDispatch, EachCpuTypeReachesItsMember) {
  for (const row& r : rows) {
    if (!qvn_test::can_run(r.t)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", r.code}};
    if (r.cbwr) env.push_back({"QVN_CBWR", r.cbwr});
    const qvn_test::child_result res = qvn_test::run_in_child(
        [&] {
          const int bad = disagreements<float>(&qvn::cgemv_call, r.c) +
                          disagreements<float>(&qvn::cgemv_dispatch, r.c) +
                          disagreements<double>(&qvn::zgemv_call, r.z) +
                          disagreements<double>(&qvn::zgemv_dispatch, r.z);
          std::exit(bad);
        },
        env);
    EXPECT_EQ(res.exit_code, 0) << "code " << r.code << (r.cbwr ? " with the mode on" : "") << ": "
                                << res.out;
  }
}

}  // namespace

}  // namespace test_gemv_complex_dispatch
