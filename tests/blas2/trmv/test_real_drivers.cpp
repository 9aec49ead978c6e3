// The blocked TRMV drivers: the calls a driver makes (recorded through
// stand-ins, as a table) and every real driver's result.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blas2/dgemv.h"
#include "blas2/sgemv.h"
#include "trmv_cases.h"

// The driver template, instantiated here over recording stand-ins in a
// namespace of the test's own.
#define QVN_CPU_TARGET trmv_rec
#include "blas2/trmv/trmv_driver.h"
namespace test_real_drivers {

#undef QVN_CPU_TARGET

namespace {

using namespace trmv_test;

// Calls seen by the stand-ins: "K nb A(i,j) x(k)" and
// "G m nb A(i,j) in x(k) out x(k) trans", all 1-based.
std::vector<std::string> calls;
const double* rec_a;
double* rec_x;
int64_t rec_lda;

std::string pos(const double* p) {
  const int64_t o = p - rec_a;
  return "A(" + std::to_string(o % rec_lda + 1) + "," + std::to_string(o / rec_lda + 1) + ")";
}
std::string xpos(const double* p) { return "x(" + std::to_string(p - rec_x + 1) + ")"; }

void rec_kernel(QVN_TRMV_PARAMS(double)) {
  EXPECT_EQ(lda, &rec_lda);
  EXPECT_EQ(uplo_len + trans_len + diag_len, 3);
  calls.push_back("K " + std::to_string(*n) + " " + pos(a) + " " + xpos(x) + " " + *uplo + *trans + *diag);
}
void rec_gemv(const char* trans, const int64_t* m, const int64_t* n, const double* alpha, const double* a,
              const int64_t* lda, const double* x, const int64_t*, const double* beta, double* y,
              const int64_t*) {
  EXPECT_EQ(lda, &rec_lda);
  EXPECT_EQ(alpha, beta);
  EXPECT_EQ(*alpha, 1.0);
  calls.push_back("G " + std::to_string(*m) + " " + std::to_string(*n) + " " + pos(a) + " in " +
                  xpos(x) + " out " + xpos(y) + " " + *trans);
}

std::vector<std::string> record(char u, char t, int64_t n, int64_t inc) {
  std::vector<double> a(static_cast<size_t>(n * n)), x(static_cast<size_t>(span(n, inc)));
  rec_a = a.data(), rec_x = x.data(), rec_lda = n;
  calls.clear();
  const char cu[2] = {u, 0}, ct[2] = {t, 0};
  qvn::trmv_rec::trmv::blocked<double, 1, 64, rec_kernel, rec_gemv>(cu, ct, "N", &n, a.data(), &rec_lda,
                                                                     x.data(), &inc);
  return calls;
}

// Three block columns, the last one narrow: n = 130, w = 64, incx = 1.
TEST(TrmvDrivers, CallsOfThreeBlockColumns) {
  struct want {
    char u, t;
    std::vector<std::string> calls;
  };
  const want table[] = {
      {'U', 'N',
       {"K 64 A(1,1) x(1) UNN", "G 64 64 A(1,65) in x(65) out x(1) N", "K 64 A(65,65) x(65) UNN",
        "G 128 2 A(1,129) in x(129) out x(1) N", "K 2 A(129,129) x(129) UNN"}},
      {'L', 'N',
       {"K 64 A(67,67) x(67) LNN", "G 64 64 A(67,3) in x(3) out x(67) N", "K 64 A(3,3) x(3) LNN",
        "G 128 2 A(3,1) in x(1) out x(3) N", "K 2 A(1,1) x(1) LNN"}},
      {'U', 'T',
       {"K 64 A(67,67) x(67) UTN", "G 66 64 A(1,67) in x(1) out x(67) T", "K 64 A(3,3) x(3) UTN",
        "G 2 64 A(1,3) in x(1) out x(3) T", "K 2 A(1,1) x(1) UTN"}},
      {'L', 'c',
       {"K 64 A(1,1) x(1) LcN", "G 66 64 A(65,1) in x(65) out x(1) c", "K 64 A(65,65) x(65) LcN",
        "G 2 64 A(129,65) in x(129) out x(65) c", "K 2 A(129,129) x(129) LcN"}},
  };
  for (const want& w : table) EXPECT_EQ(record(w.u, w.t, 130, 1), w.calls) << w.u << w.t;
  // incx = -2: the same calls, each stretch by its lowest-addressed element
  // (x(k) here counts array elements from 1).
  const std::vector<std::string> neg = {
      "K 64 A(1,1) x(133) UNN", "G 64 64 A(1,65) in x(5) out x(133) N", "K 64 A(65,65) x(5) UNN",
      "G 128 2 A(1,129) in x(1) out x(5) N", "K 2 A(129,129) x(1) UNN"};
  EXPECT_EQ(record('U', 'N', 130, -2), neg);
}

TEST(TrmvDrivers, CallsAtTheBlockEdges) {
  EXPECT_TRUE(record('U', 'N', 0, 1).empty());
  EXPECT_TRUE(record('L', 'T', -4, 1).empty());
  EXPECT_EQ(record('L', 'T', 64, 1), std::vector<std::string>{"K 64 A(1,1) x(1) LTN"});
  EXPECT_EQ(record('U', 'N', 65, 1),
            (std::vector<std::string>{"K 64 A(1,1) x(1) UNN", "G 64 1 A(1,65) in x(65) out x(1) N",
                                      "K 1 A(65,65) x(65) UNN"}));
  EXPECT_EQ(record('U', 'T', 65, 1),
            (std::vector<std::string>{"K 64 A(2,2) x(2) UTN", "G 1 64 A(1,2) in x(1) out x(2) T",
                                      "K 1 A(1,1) x(1) UTN"}));
  // incx = 0: every stretch starts at x.
  EXPECT_EQ(record('x', 'N', 65, 0),
            (std::vector<std::string>{"K 64 A(2,2) x(1) xNN", "G 64 1 A(2,1) in x(1) out x(1) N",
                                      "K 1 A(1,1) x(1) xNN"}));
}

template <class T>
struct driver {
  const char* name;
  target t;
  kernel_fn<T> fn, kernel;
  int64_t w;
};

const driver<float> sdrivers[] = {
    {"strmv_avx512", target::avx512, qvn::avx512::strmv_avx512, qvn::avx512::strmv_unblocked_avx512, 32},
    {"strmv_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::strmv_avx512_tkr,
     qvn::avx512_tkr::strmv_unblocked_avx512_tkr, 32},
    {"strmv_avx2", target::avx2, qvn::avx2::strmv_avx2, qvn::avx2::strmv_unblocked_avx2, 32},
    {"strmv_avx", target::avx, qvn::avx::strmv_avx, qvn::avx::strmv_unblocked_avx, 32},
    {"strmv_mc3", target::mc3, qvn::mc3::strmv_mc3, qvn::mc3::strmv_unblocked_mc3, 32},
    {"strmv_cbwr", target::cbwr, qvn::cbwr::strmv_cbwr, qvn::cbwr::strmv_unblocked_cbwr, 32},
    {"strmv_mc", target::mc, qvn::mc::strmv_mc, qvn::mc::strmv_unblocked_mc, 32},
    {"strmv_def", target::def, qvn::def::strmv_def, qvn::def::strmv_unblocked_def, 32},
};
const driver<double> ddrivers[] = {
    {"dtrmv_avx512", target::avx512, qvn::avx512::dtrmv_avx512, qvn::avx512::dtrmv_unblocked_avx512, 64},
    {"dtrmv_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dtrmv_avx512_tkr,
     qvn::avx512_tkr::dtrmv_unblocked_avx512_tkr, 64},
    {"dtrmv_avx2", target::avx2, qvn::avx2::dtrmv_avx2, qvn::avx2::dtrmv_unblocked_avx2, 64},
    {"dtrmv_avx", target::avx, qvn::avx::dtrmv_avx, qvn::avx::dtrmv_unblocked_avx, 64},
    {"dtrmv_mc3", target::mc3, qvn::mc3::dtrmv_mc3, qvn::mc3::dtrmv_unblocked_mc3, 64},
    {"dtrmv_cbwr", target::cbwr, qvn::cbwr::dtrmv_cbwr, qvn::cbwr::dtrmv_unblocked_cbwr, 64},
    {"dtrmv_mc", target::mc, qvn::mc::dtrmv_mc, qvn::mc::dtrmv_unblocked_mc, 64},
    {"dtrmv_def", target::def, qvn::def::dtrmv_def, qvn::def::dtrmv_unblocked_def, 64},
};

// Every driver: one block gives the kernel's bits; more blocks give op(A)*x
// to within a few ulps of n*sum|A||x| (long double reference).
template <class T>
void check_driver(const driver<T>& d) {
  for (int64_t n : {int64_t(1), d.w - 1, d.w, d.w + 1, 2 * d.w + 5, 3 * d.w + 17})
    for (int64_t inc : {1, -2, 3})
      for (const char* opts : {"UNN", "LNU", "UTN", "LCU", "uNu", "ltn"}) {
        const int64_t lda = n + 2;
        const auto a = values<T>(static_cast<size_t>(lda * n), 61);
        const auto x0 = values<T>(static_cast<size_t>(span(n, inc)), 62);
        // x and the kernel's copy at one alignment: some members peel to
        // boundaries of x.
        std::vector<unsigned char> s1, s2;
        T* px = place(s1, x0, 0);
        T* pk = place(s2, x0, 0);
        d.fn(&opts[0], &opts[1], &opts[2], &n, a.data(), &lda, px, &inc, 5, 12, 8);
        const auto x = read(px, x0.size());
        if (n <= d.w) {
          d.kernel(&opts[0], &opts[1], &opts[2], &n, a.data(), &lda, pk, &inc, 1, 1, 1);
          size_t at = 0;
          EXPECT_TRUE(same_bits(x, read(pk, x0.size()), &at))
              << d.name << " " << opts << " n " << n << " element " << at;
          continue;
        }
        const bool up = opts[0] == 'U' || opts[0] == 'u', nt = opts[1] == 'N' || opts[1] == 'n',
                   unit = !(opts[2] == 'N' || opts[2] == 'n');
        const int64_t kx = inc > 0 ? 0 : (n - 1) * (-inc);
        for (int64_t i = 0; i < n; ++i) {
          long double s = 0, mag = 0;
          for (int64_t j = 0; j < n; ++j) {
            const int64_t r = nt ? i : j, c = nt ? j : i;
            if (up ? r > c : r < c) continue;
            const long double v = (r == c && unit ? 1.0L : a[r + c * lda]) * x0[kx + j * inc];
            s += v, mag += std::fabs(v);
          }
          ASSERT_LE(std::fabs(x[kx + i * inc] - s), 2.0L * n * std::numeric_limits<T>::epsilon() * mag)
              << d.name << " " << opts << " n " << n << " incx " << inc << " element " << i;
        }
      }
}

TEST(TrmvDrivers, EveryRealDriver) {
  for (const auto& d : sdrivers)
    if (qvn_test::can_run_case(d.t, "driver", d.name)) check_driver(d);
  for (const auto& d : ddrivers)
    if (qvn_test::can_run_case(d.t, "driver", d.name)) check_driver(d);
}

}  // namespace

}  // namespace test_real_drivers
