// CGEMM from its export down: the dispatcher's choice per processor type
// and reproducibility mode, and cblas_cgemm end to end in both layouts with
// every letter pair, shapes on both sides of the front end's and the classic
// driver's thresholds (K = 0 and 1, one row, one column, K tails of 65 and
// 130, odd sizes), the scalars 0, 1, a general one and NaN, against a long-
// double reference; beta = 0 never reads C, alpha = 0 never reads A or B,
// and nothing outside C's m x n block is written.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/c/cgemm.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/targets.h"

namespace qvn {
using cgemm_slot_fn = decltype(&::qvn::def::cgemm_def);
extern std::atomic<cgemm_slot_fn> cgemm_slot;
}  // namespace qvn

namespace test_cgemm_entry {

namespace {

TEST(CgemmDispatch, SlotTakesTheClassicTwinOfTheMode) {
  using qvn_test::target;
  struct pick {
    const char* cpu;
    const char* cbwr;
    target needs;
    qvn::cgemm_slot_fn want;
  };
  // The wider variants are not built yet: def stands in.
  const pick picks[] = {{"0", nullptr, target::def, qvn::def::cgemm_def},
                        {"0", "COMPATIBLE", target::def, qvn::cbwr::cgemm_cbwr},
                        {"0", "AUTO", target::def, qvn::cbwr::cgemm_cbwr},
                        {"2", nullptr, target::mc, qvn::mc::cgemm_mc},
                        {"2", "AUTO", target::mc, qvn::cbwr::cgemm_cbwr},
                        {"3", nullptr, target::mc3, qvn::mc3::cgemm_mc3},
                        {"4", "AUTO", target::avx, qvn::avx::cgemm_avx},
                        {"7", nullptr, target::avx512, qvn::def::cgemm_def}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t m = 1, n = 1, k = 1, ld = 1;
          const float a[2] = {1, 2}, b[2] = {3, -1}, al[2] = {1, 0}, be[2] = {0, 0};
          float c[2] = {9, 9};
          qvn::cgemm_dispatch("N", "N", &m, &n, &k, al, a, &ld, b, &ld, be, c, &ld);
          const bool right = qvn::cgemm_slot.load() == p.want && c[0] == 5 && c[1] == 5;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "cpu " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-");
  }
}

const CBLAS_TRANSPOSE kTrans[3] = {CblasNoTrans, CblasTrans, CblasConjTrans};
const CBLAS_LAYOUT kLayouts[2] = {CblasColMajor, CblasRowMajor};
using cf = std::complex<float>;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct problem {
  CBLAS_LAYOUT layout;
  CBLAS_TRANSPOSE ta, tb;
  int m, n, k;
  cf alpha, beta;
};

inline size_t at(CBLAS_LAYOUT l, int i, int j, int ld) {
  return l == CblasColMajor ? size_t(i) + size_t(j) * size_t(ld) : size_t(i) * size_t(ld) + size_t(j);
}
bool has_nan(cf v) { return std::isnan(v.real()) || std::isnan(v.imag()); }
bool is_zero(cf v) { return v.real() == 0 && v.imag() == 0; }

// One problem through cblas_cgemm; the number of bad elements of C.
int run(const problem& p, std::mt19937_64& rng) {
  const bool nta = p.ta == CblasNoTrans, ntb = p.tb == CblasNoTrans;
  const int ar = nta ? p.m : p.k, ac = nta ? p.k : p.m, br = ntb ? p.k : p.n, bc = ntb ? p.n : p.k;
  const bool col = p.layout == CblasColMajor;
  const int lda = (col ? ar : ac) + 1 + int(rng() % 3), ldb = (col ? br : bc) + 1, ldc = (col ? p.m : p.n) + 2;
  std::uniform_real_distribution<float> u(-1, 1);
  auto fill = [&](std::vector<cf>& v, size_t count) {
    v.resize(count);
    for (cf& d : v) d = cf(u(rng), u(rng));
  };
  std::vector<cf> a, b, c;
  fill(a, size_t(lda) * size_t(col ? ac : ar) + 1);
  fill(b, size_t(ldb) * size_t(col ? bc : br) + 1);
  fill(c, size_t(ldc) * size_t(col ? p.n : p.m) + 1);
  if (is_zero(p.alpha)) {
    for (cf& d : a) d = cf(kNaN, kNaN);
    for (cf& d : b) d = cf(kNaN, kNaN);
  }
  if (is_zero(p.beta))
    for (int i = 0; i < p.m; ++i)
      for (int j = 0; j < p.n; ++j) c[at(p.layout, i, j, ldc)] = cf(kNaN, kNaN);
  const std::vector<cf> c0 = c;
  cblas_cgemm(p.layout, p.ta, p.tb, p.m, p.n, p.k, &p.alpha, a.data(), lda, b.data(), ldb, &p.beta, c.data(), ldc);

  using ld = long double;
  using cl = std::complex<ld>;
  int bad = 0;
  std::vector<char> inside(c.size(), 0);
  for (int i = 0; i < p.m; ++i)
    for (int j = 0; j < p.n; ++j) {
      const size_t ci = at(p.layout, i, j, ldc);
      inside[ci] = 1;
      const cf got = c[ci];
      const bool beta_one = p.beta == cf(1, 0);
      if (has_nan(p.beta) || (has_nan(p.alpha) && p.k > 0)) {
        bad += !has_nan(got);
        continue;
      }
      // K = 0 in a dot-product case still adds alpha*0 (NaN for a NaN alpha).
      if (has_nan(p.alpha) && has_nan(got)) continue;
      cl sum = 0;
      ld mag = 0;
      if (!is_zero(p.alpha))
        for (int l = 0; l < p.k; ++l) {
          cf x = a[nta ? at(p.layout, i, l, lda) : at(p.layout, l, i, lda)];
          cf y = b[ntb ? at(p.layout, l, j, ldb) : at(p.layout, j, l, ldb)];
          if (p.ta == CblasConjTrans) x = std::conj(x);
          if (p.tb == CblasConjTrans) y = std::conj(y);
          sum += cl(x.real(), x.imag()) * cl(y.real(), y.imag());
          mag += std::abs(cl(x.real(), x.imag())) * std::abs(cl(y.real(), y.imag()));
        }
      const cl base = is_zero(p.beta) ? cl(0) : cl(p.beta.real(), p.beta.imag()) * cl(c0[ci].real(), c0[ci].imag());
      const cl want = cl(p.alpha.real(), p.alpha.imag()) * sum + base;
      const ld tol = (p.k + 4) * 2.4e-7L * (std::abs(cl(p.alpha.real(), p.alpha.imag())) * mag * 2 + std::abs(base) * 2) +
                     std::numeric_limits<float>::denorm_min();
      if (has_nan(got) || std::abs(cl(got.real(), got.imag()) - want) > tol) ++bad;
      if (is_zero(p.alpha) && is_zero(p.beta) && (got != cf(0, 0) || std::signbit(got.real()))) ++bad;
      if (is_zero(p.alpha) && beta_one && std::memcmp(&got, &c0[ci], sizeof got) != 0) ++bad;
    }
  for (size_t e = 0; e < c.size(); ++e)
    if (!inside[e] && std::memcmp(&c[e], &c0[e], sizeof(cf)) != 0) ++bad;
  return bad;
}

std::string describe(const problem& p) {
  return std::string(p.layout == CblasColMajor ? "col" : "row") + " " + "NTC"[p.ta - CblasNoTrans] +
         "NTC"[p.tb - CblasNoTrans] + " m=" + std::to_string(p.m) + " n=" + std::to_string(p.n) +
         " k=" + std::to_string(p.k) + " alpha=(" + std::to_string(p.alpha.real()) + "," +
         std::to_string(p.alpha.imag()) + ") beta=(" + std::to_string(p.beta.real()) + "," +
         std::to_string(p.beta.imag()) + ")";
}

struct dims {
  int m, n, k;
};
const cf kScalars[4] = {cf(0, 0), cf(1, 0), cf(-1.3f, 0.4f), cf(kNaN, 0)};

// Every layout and letter pair on each shape, the scalar pair walking
// through the 16 combinations of kScalars along the table.
int sweep(const dims* shapes, size_t count, uint64_t seed, std::string* first_bad) {
  std::mt19937_64 rng(seed);
  int turn = 0, bad = 0;
  for (size_t s = 0; s < count; ++s)
    for (CBLAS_LAYOUT l : kLayouts)
      for (CBLAS_TRANSPOSE ta : kTrans)
        for (CBLAS_TRANSPOSE tb : kTrans) {
          const problem p{l, ta, tb, shapes[s].m, shapes[s].n, shapes[s].k, kScalars[turn % 4],
                          kScalars[(turn / 4) % 4]};
          ++turn;
          const int b = run(p, rng);
          if (b && first_bad->empty()) *first_bad = describe(p);
          bad += b;
        }
  return bad;
}

const dims kShapes[] = {{1, 1, 1},   {3, 5, 0},    {1, 9, 7},    {9, 1, 7},    {70, 6, 1},   {7, 9, 1},
                        {3, 7, 7},   {4, 8, 8},    {5, 9, 8},    {7, 11, 65},  {9, 13, 130}, {13, 10, 64},
                        {4, 7, 100}, {21, 17, 33}, {66, 35, 70}, {8, 2003, 9}, {325, 9, 66}};

TEST(CblasCgemm, EveryLayoutLetterPairAndRoad) {
  std::string first;
  EXPECT_EQ(sweep(kShapes, sizeof kShapes / sizeof kShapes[0], 1, &first), 0) << first;
}

// The same in a child per processor type and mode: the def and reproducible
// twins (and the types whose own variants are not built yet, which take def).
TEST(CblasCgemm, EachProcessorType) {
  struct variant {
    const char* code;
    const char* cbwr;
    qvn_test::target needs;
  };
  const variant variants[] = {{"0", nullptr, qvn_test::target::def},
                              {"0", "COMPATIBLE", qvn_test::target::cbwr},
                              {"2", "AUTO", qvn_test::target::cbwr},
                              {"4", nullptr, qvn_test::target::avx}};
  const dims shapes[] = {{4, 8, 8}, {9, 13, 130}, {1, 9, 7}, {70, 6, 1}, {21, 17, 33}};
  for (const variant& v : variants) {
    if (!qvn_test::can_run_case(v.needs, "CPU type", v.code)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", v.code}};
    if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          std::string first;
          const int bad = sweep(shapes, sizeof shapes / sizeof shapes[0], 7, &first);
          if (bad) std::printf("%s\n", first.c_str());
          std::fflush(stdout);
          std::exit(bad ? 3 : 0);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "code " << v.code << " " << r.out;
  }
}

}  // namespace

}  // namespace test_cgemm_entry
