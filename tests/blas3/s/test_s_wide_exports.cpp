// Single-precision level 3 end to end on the processor types whose members
// are the avx2, avx512 and avx512_tkr ones (the last with either kernel
// set): cblas_sgemm, and the internal STRSM, STRMM, SSYMM and SSYRK entries
// and the SSYR2K dispatcher that LAPACK calls, each table run in a child
// process whose processor type is forced, against double-precision
// references with tolerances from the sizes.
//
// The shapes sit on both sides of every threshold of those members' roads:
// the skinny transposed-A kernels (2 to 15 columns on avx512, 2 to 7 on the
// many-core target), the 6 x 6 kernels of avx2, the direct driver's size
// bounds and its depth, row and column splits, the unpacked products below
// the packed road's minimum sizes, the blocked drivers' row, column and depth
// blocks and sliver remainders, the small-triangle, small-symmetric and
// product roads. Every operand ends flush against a page of no access; a zero
// alpha leaves A and B full of NaN (they must not be read; SSYMM aside, see
// run_sym), a zero beta
// leaves NaN in the result's place (it must not be read either), and every
// element outside the part an operation writes must keep its bits. The
// blocked shapes run again with every work-buffer request refused (then with
// the first or second one refused): the operation must finish on its
// unpacked road, silently, with the same result.
//
// Processor types: QVN_DEBUG_CPU_TYPE 5 (avx2), 6 (the many-core level
// without the four-step instructions, which runs the avx2 members), 7
// (avx512), 8 (avx512_tkr with kernel set 1); kernel set 2 of avx512_tkr is
// level 8 with the reproducibility mode set, which turns the four-step set
// off. Each child first checks that it got the type and set it claims.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/symmetric/symmetric.h"
#include "lapack/lapack.h"
#include "qvn_custom_lumora.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_s_wide_exports {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kEps = std::ldexp(1.0, -23);
const double kTiny = std::numeric_limits<float>::denorm_min();

// ---- processes -----------------------------------------------------------------------------

struct wide_process {
  const char* name;
  const char* level;  // QVN_DEBUG_CPU_TYPE
  const char* cbwr;   // QVN_CBWR, or null
  qvn_test::target needs;
  int32_t code;   // the CPU-type code the level gives
  int32_t fmaps;  // what cpu_avx512_tkr_e1_active answers there
};
const wide_process k_processes[] = {
    {"avx2", "5", nullptr, qvn_test::target::avx2, 5, 0},
    {"many-core level without E1 (avx2 members)", "6", nullptr, qvn_test::target::avx2, 5, 0},
    {"avx512", "7", nullptr, qvn_test::target::avx512, 7, 0},
    {"avx512_tkr kernel set 1", "8", nullptr, qvn_test::target::avx512_tkr, 6, 1},
    {"avx512_tkr kernel set 2", "8", "COMPATIBLE", qvn_test::target::avx512_tkr, 6, 0},
};

// Failures found in the child: the first few are printed, the count is the
// exit status (capped).
struct tally {
  int bad = 0;
  void fail(const std::string& what) {
    if (bad < 8) std::printf("%s\n", what.c_str());
    ++bad;
  }
};

// Runs body(tally&) once per processor type this machine can run, each in
// its own child; every child must finish clean and silent.
template <class F>
void per_process(const F& body) {
  for (const wide_process& v : k_processes) {
    if (!qvn_test::can_run_case(v.needs, "processor type", v.name)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", v.level}};
    if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          if (qvn::cpu_type_get() != v.code || qvn::cpu_avx512_tkr_e1_active() != v.fmaps) {
            std::printf("runs type %d, four-step set %d\n", qvn::cpu_type_get(),
                        qvn::cpu_avx512_tkr_e1_active());
            std::exit(2);
          }
          tally t;
          body(t);
          std::fflush(stdout);
          std::exit(t.bad == 0 ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << v.name << ":\n" << r.out;
    EXPECT_EQ(r.out, "") << v.name;
  }
}

// ---- operands --------------------------------------------------------------------------------

// A column-major array of `major` lines of `ld` floats, `minor` of them used
// per line, whose last used float is the last one before a page of no
// access (reading or writing past an operand faults at once).
struct operand {
  int64_t minor, major, ld;
  size_t count;
  qvn_test::guard_pages pages;
  float* p;
  operand(int64_t minor_, int64_t major_, int64_t ld_)
      : minor(minor_), major(major_), ld(ld_),
        count(major_ > 0 && minor_ > 0 ? static_cast<size_t>((major_ - 1) * ld_ + minor_) : 1),
        pages(count * sizeof(float)), p(pages.ending<float>(count)) {}
  float& at(int64_t i, int64_t j) { return p[i + j * ld]; }
  float at(int64_t i, int64_t j) const { return p[i + j * ld]; }
  std::vector<float> snapshot() const { return std::vector<float>(p, p + count); }
};

inline void fill(operand& x, std::mt19937& rng, float scale = 1.0f) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (size_t e = 0; e < x.count; ++e) x.p[e] = u(rng) * scale;
}
inline void poison(operand& x) {
  for (size_t e = 0; e < x.count; ++e) x.p[e] = kNaN;
}
inline bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The leading dimension of an operand: exactly its used length (tight), or
// a little more.
inline int64_t lead(int64_t minor, bool tight, int64_t extra) {
  const int64_t m = minor > 0 ? minor : 1;
  return tight ? m : m + extra;
}

// Whether column j of a result with n columns whose reference costs `work`
// multiply-adds is checked (every column but in the sanitizer build).
inline bool check_col(int64_t j, int64_t n, int64_t work) {
  return qvn_test::check_entry(0, j, 8, n, work) || qvn_test::check_entry(5, j, 8, n, work);
}

std::string scalars(float alpha, float beta) {
  char s[64];
  std::snprintf(s, sizeof s, " alpha=%g beta=%g", alpha, beta);
  return s;
}

// One element of a result against its double reference: want = the exact
// value (as double), mag = the sum of the magnitudes that went into it.
// nan_expected: the element must be NaN; exact_zero: it must be +0.0.
inline bool element_ok(float got, double want, double mag, int64_t depth, bool nan_expected,
                       bool exact_zero) {
  if (nan_expected) return std::isnan(got);
  if (exact_zero) return got == 0.0f && !std::signbit(got);
  if (std::isnan(got)) return false;
  return std::fabs(static_cast<double>(got) - want) <= (depth + 4) * kEps * mag + kTiny;
}

// ---- SGEMM ---------------------------------------------------------------------------------

const CBLAS_TRANSPOSE kTrans[3] = {CblasNoTrans, CblasTrans, CblasConjTrans};
const CBLAS_LAYOUT kLayouts[2] = {CblasColMajor, CblasRowMajor};

struct gemm_call {
  CBLAS_LAYOUT layout;
  CBLAS_TRANSPOSE ta, tb;
  int m, n, k;
  float alpha, beta;
  bool tight;  // leading dimensions equal to the used lengths
  bool refuse;  // every work-buffer request refused
};

std::string describe(const gemm_call& g) {
  return std::string("sgemm ") + (g.layout == CblasColMajor ? "col " : "row ") +
         "NTC"[g.ta - CblasNoTrans] + "NTC"[g.tb - CblasNoTrans] + " m=" + std::to_string(g.m) +
         " n=" + std::to_string(g.n) + " k=" + std::to_string(g.k) + scalars(g.alpha, g.beta) +
         (g.tight ? " tight" : "") + (g.refuse ? " no buffer" : "");
}

void run_gemm(const gemm_call& g, std::mt19937& rng, tally& t) {
  const bool col = g.layout == CblasColMajor;
  const bool nta = g.ta == CblasNoTrans, ntb = g.tb == CblasNoTrans;
  // Stored shapes as the layout reads them, then as memory holds them.
  const int64_t ar = nta ? g.m : g.k, ac = nta ? g.k : g.m;
  const int64_t br = ntb ? g.k : g.n, bc = ntb ? g.n : g.k;
  const int64_t a_minor = col ? ar : ac, a_major = col ? ac : ar;
  const int64_t b_minor = col ? br : bc, b_major = col ? bc : br;
  const int64_t c_minor = col ? g.m : g.n, c_major = col ? g.n : g.m;
  operand A(a_minor, a_major, lead(a_minor, g.tight, 1 + static_cast<int64_t>(rng() % 3)));
  operand B(b_minor, b_major, lead(b_minor, g.tight, 2));
  operand C(c_minor, c_major, lead(c_minor, g.tight, 3));
  fill(A, rng);
  fill(B, rng);
  fill(C, rng);
  if (g.alpha == 0.0f) poison(A), poison(B);
  // Element (i, j) of a logical matrix in memory.
  auto idx = [col](int64_t i, int64_t j, int64_t ld) { return col ? i + j * ld : j + i * ld; };
  if (g.beta == 0.0f)
    for (int64_t j = 0; j < g.n; ++j)
      for (int64_t i = 0; i < g.m; ++i) C.p[idx(i, j, C.ld)] = kNaN;
  const std::vector<float> c0 = C.snapshot();

  if (g.refuse) qvn::mem_test_fail_after(0);
  cblas_sgemm(g.layout, g.ta, g.tb, g.m, g.n, g.k, g.alpha, A.p, static_cast<int>(A.ld), B.p,
              static_cast<int>(B.ld), g.beta, C.p, static_cast<int>(C.ld));
  if (g.refuse) qvn::mem_test_fail_after(-1);

  // op(A) (m x k) and op(B) (k x n) in double, column-major.
  const int64_t m = g.m, n = g.n, k = g.k;
  std::vector<double> oa(static_cast<size_t>(m * k)), ob(static_cast<size_t>(k * n));
  if (g.alpha != 0.0f) {
    for (int64_t l = 0; l < k; ++l)
      for (int64_t i = 0; i < m; ++i) oa[i + l * m] = nta ? A.p[idx(i, l, A.ld)] : A.p[idx(l, i, A.ld)];
    for (int64_t j = 0; j < n; ++j)
      for (int64_t l = 0; l < k; ++l) ob[l + j * k] = ntb ? B.p[idx(l, j, B.ld)] : B.p[idx(j, l, B.ld)];
  }
  const bool nan_all = std::isnan(g.beta) || (std::isnan(g.alpha) && k > 0);
  const bool zero_all = g.alpha == 0.0f && g.beta == 0.0f;
  const int64_t work = m * n * k;
  std::vector<double> s(static_cast<size_t>(m)), mag(static_cast<size_t>(m));
  std::vector<char> written(C.count, 0);
  int bad = 0;
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i < m; ++i) written[idx(i, j, C.ld)] = 1;
    if (!check_col(j, n, work)) continue;
    std::fill(s.begin(), s.end(), 0.0);
    std::fill(mag.begin(), mag.end(), 0.0);
    if (g.alpha != 0.0f && !nan_all)
      for (int64_t l = 0; l < k; ++l) {
        const double y = ob[l + j * k];
        const double* x = &oa[l * m];
        for (int64_t i = 0; i < m; ++i) {
          s[i] += x[i] * y;
          mag[i] += std::fabs(x[i] * y);
        }
      }
    for (int64_t i = 0; i < m; ++i) {
      const size_t e = idx(i, j, C.ld);
      const double base = g.beta == 0.0f ? 0.0 : static_cast<double>(g.beta) * c0[e];
      const double want = (g.alpha != 0.0f && k > 0 ? static_cast<double>(g.alpha) * s[i] : 0.0) + base;
      const double size = (k > 0 ? std::fabs(static_cast<double>(g.alpha)) * mag[i] : 0.0) + std::fabs(base);
      if (!element_ok(C.p[e], want, size, k, nan_all, zero_all)) ++bad;
    }
  }
  for (size_t e = 0; e < C.count; ++e)
    if (!written[e] && !same_bits(C.p[e], c0[e])) ++bad;
  if (bad) t.fail(describe(g) + ": " + std::to_string(bad) + " bad elements");
}

struct dims {
  int m, n, k;
  bool tight = false;
};

// Shapes as the column-major call sees them (the row-major call runs the
// transposed product: m and n change places, and so do the two letters).
const dims k_gemm_shapes[] = {
    // Skinny transposed-A kernels: one to three column groups of 2 or 3,
    // row blocks of 4, 2 and 1, depth steps of 64, 32 and 16 and a masked
    // tail; just past the range (16 columns on avx512, 8 on the many-core
    // target).
    {37, 2, 117}, {7, 3, 64}, {13, 5, 17}, {6, 7, 15}, {9, 8, 80}, {21, 13, 49}, {5, 15, 33},
    {11, 16, 40}, {9, 4, 0},
    // 6 x 6 kernels of avx2 (groups of four columns, the pair, the single
    // column), with columns back to back; a depth of 7 is not theirs.
    {6, 2, 6}, {6, 3, 6}, {6, 5, 6, true}, {6, 8, 6}, {6, 203, 6, true}, {6, 9, 7},
    // Below the packed road's minimum rows or columns (12 and 8 on avx512,
    // 12 and 28 on the many-core target) and just at them.
    {10, 5, 3}, {12, 5, 3}, {200, 5, 3}, {200, 27, 30}, {200, 28, 30},
    // Direct-road bounds: 192 (avx512), 96 and 48 (many-core), 72 and 56
    // (avx2), on either side, as stored and transposed.
    {191, 300, 20}, {192, 192, 20}, {300, 191, 20}, {191, 100, 50}, {120, 60, 130},
    {95, 200, 30}, {96, 96, 30}, {47, 40, 100}, {47, 100, 47}, {47, 100, 100}, {48, 30, 20},
    {71, 500, 20}, {72, 72, 20}, {55, 300, 20}, {56, 56, 20}, {300, 55, 20},
    // Direct-road splits: depths cut into blocks then halves (600, 800, 300,
    // 200), columns (100, 80, 200, 700), rows (7000 in halves; 8100 a block
    // of 4032 then the rest).
    {20, 30, 600}, {20, 30, 800}, {20, 30, 300}, {20, 30, 200}, {20, 100, 10}, {20, 80, 10},
    {20, 200, 10}, {20, 700, 10}, {7000, 3, 5}, {8100, 2, 3},
    // Blocked drivers: sliver remainders of every width, column blocks of a
    // shallow depth (24 or 28 columns), the column caps (384, 224 and 336
    // for the two many-core sets), depth blocks (400: two or three), the row
    // caps (9984, 9888, 10008), an empty depth.
    {193, 195, 50}, {97, 99, 50}, {73, 75, 50}, {100, 50, 40}, {192, 200, 40}, {192, 400, 48},
    {96, 400, 48}, {72, 400, 48}, {192, 8, 400}, {72, 72, 400}, {10009, 8, 4}, {10009, 28, 4},
    {10009, 56, 4}, {300, 300, 0},
};

const float k_pairs[][2] = {{1.0f, 0.0f}, {-1.0f, 1.0f}, {1.5f, -1.0f}, {-0.75f, 0.5f},
                            {1.0f, 1.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}};

// Every letter pair in both layouts on every shape, the scalar pairs in turn.
TEST(SWideExports, SgemmRoadsAndBlocks) {
  per_process([](tally& t) {
    std::mt19937 rng(55);
    int turn = 0;
    for (const dims& d : k_gemm_shapes)
      for (CBLAS_LAYOUT l : kLayouts)
        for (CBLAS_TRANSPOSE ta : kTrans)
          for (CBLAS_TRANSPOSE tb : kTrans) {
            const float* s = k_pairs[turn++ % 8];
            run_gemm({l, ta, tb, d.m, d.n, d.k, s[0], s[1], d.tight, false}, rng, t);
          }
  });
}

// The scalars 0, 1, -1 and NaN for alpha and beta, crossed, on the shapes
// of the kernels that work on the caller's arrays (skinny, 6 x 6, unpacked,
// direct): a zero alpha must not read A or B (nor fold their NaN into C), a
// zero beta must not read C. (With an empty depth a NaN alpha is left out:
// like the reference loops, the unpacked dot products store alpha times an
// empty sum, while the other roads only scale C.)
TEST(SWideExports, SgemmScalarCross) {
  const dims shapes[] = {{13, 5, 17}, {7, 15, 70}, {6, 4, 6, true}, {6, 7, 6}, {10, 5, 3},
                         {10, 5, 0}, {200, 5, 3}, {40, 30, 20}, {97, 99, 50}};
  const float vals[4] = {0.0f, 1.0f, -1.0f, kNaN};
  per_process([&](tally& t) {
    std::mt19937 rng(56);
    for (const dims& d : shapes)
      for (CBLAS_LAYOUT l : kLayouts)
        for (CBLAS_TRANSPOSE ta : {CblasNoTrans, CblasTrans})
          for (CBLAS_TRANSPOSE tb : {CblasNoTrans, CblasTrans})
            for (float alpha : vals)
              for (float beta : vals)
                if (d.k > 0 || !std::isnan(alpha))
                  run_gemm({l, ta, tb, d.m, d.n, d.k, alpha, beta, d.tight, false}, rng, t);
  });
}

// ---- STRSM and STRMM --------------------------------------------------------------------------

struct trxm_call {
  bool solve;
  char side, uplo, trans, diag;
  int64_t m, n;
  float alpha;
  bool subnormal;  // a subnormal entry on the non-unit diagonal
  bool refuse;
};

std::string describe(const trxm_call& c) {
  return std::string(c.solve ? "strsm " : "strmm ") + c.side + c.uplo + c.trans + c.diag +
         " m=" + std::to_string(c.m) + " n=" + std::to_string(c.n) + scalars(c.alpha, 0) +
         (c.subnormal ? " subnormal diagonal" : "") + (c.refuse ? " no buffer" : "");
}

void run_trxm(const trxm_call& c, std::mt19937& rng, tally& t) {
  const bool left = c.side == 'L', upper = c.uplo == 'U', unit = c.diag == 'U';
  const int64_t order = left ? c.m : c.n;
  operand A(order, order, order + 3);
  operand B(c.m, c.n, c.m + 2);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), d(1.0f, 2.0f);
  // A well-conditioned triangle: small off-diagonal entries, a diagonal of
  // magnitude 1 to 2; the other triangle (and a unit diagonal) NaN.
  const float off = 2.0f / static_cast<float>(order > 4 ? order : 4);
  poison(A);
  for (int64_t j = 0; j < order; ++j)
    for (int64_t i = 0; i < order; ++i) {
      if (i == j) A.at(i, j) = unit ? kNaN : (u(rng) < 0 ? -d(rng) : d(rng));
      else if ((i < j) == upper) A.at(i, j) = u(rng) * off;
    }
  fill(B, rng);
  // The subnormal: at line s its triangle entries and its line of B are
  // zero, so the solution there is 0 / subnormal = 0; a reciprocal of the
  // subnormal would overflow and turn the zeros into NaN.
  const int64_t sl = order / 3;
  if (c.subnormal) {
    for (int64_t q = 0; q < order; ++q)
      if (q != sl) {
        if ((sl < q) == upper) A.at(sl, q) = 0.0f;
        if ((q < sl) == upper) A.at(q, sl) = 0.0f;
      }
    A.at(sl, sl) = 1e-39f;
    for (int64_t q = 0; q < (left ? c.n : c.m); ++q) (left ? B.at(sl, q) : B.at(q, sl)) = 0.0f;
  }
  if (c.alpha == 0.0f) poison(A), poison(B);
  const std::vector<float> a0 = A.snapshot(), b0 = B.snapshot();
  const char side[2] = {c.side, 0}, uplo[2] = {c.uplo, 0}, trans[2] = {c.trans, 0},
             diag[2] = {c.diag, 0};
  if (c.refuse) qvn::mem_test_fail_after(0);
  (c.solve ? qvn::strsm_entry : qvn::strmm_entry)(side, uplo, trans, diag, &c.m, &c.n, &c.alpha,
                                                  A.p, &A.ld, B.p, &B.ld);
  if (c.refuse) qvn::mem_test_fail_after(-1);

  // op(A) in double: zero outside the triangle, 1 on a unit diagonal.
  std::vector<double> oa(static_cast<size_t>(order * order), 0.0);
  for (int64_t j = 0; j < order; ++j)
    for (int64_t i = 0; i < order; ++i) {
      const int64_t r = c.trans == 'N' ? i : j, s = c.trans == 'N' ? j : i;
      if (r == s) oa[i + j * order] = unit ? 1.0 : a0[r + s * A.ld];
      else if ((r < s) == upper) oa[i + j * order] = a0[r + s * A.ld];
    }
  auto opa = [&](int64_t i, int64_t j) { return oa[i + j * order]; };
  const bool nan_all = std::isnan(c.alpha), zero_all = c.alpha == 0.0f;
  const int64_t work = c.m * c.n * order;
  int bad = 0;
  std::vector<char> written(B.count, 0);
  for (int64_t j = 0; j < c.n; ++j) {
    for (int64_t i = 0; i < c.m; ++i) written[i + j * B.ld] = 1;
    if (!check_col(j, c.n, work)) continue;
    for (int64_t i = 0; i < c.m; ++i) {
      const float got = B.at(i, j);
      if (nan_all || zero_all) {
        bad += !element_ok(got, 0, 0, 0, nan_all, zero_all);
        continue;
      }
      // STRSM: the residual op(A)*X - alpha*B0 (or X*op(A) - ...) against
      // |op(A)|*|X| + |alpha*B0|; STRMM: the product against alpha*op(A)*B0.
      double sum = 0, mag = 0;
      for (int64_t q = 0; q < order; ++q) {
        const double x = c.solve ? (left ? B.at(q, j) : B.at(i, q))
                                 : (left ? b0[q + j * B.ld] : b0[i + q * B.ld]);
        const double term = left ? opa(i, q) * x : x * opa(q, j);
        sum += term;
        mag += std::fabs(term);
      }
      const double rhs = static_cast<double>(c.alpha) * b0[i + j * B.ld];
      bool ok;
      if (c.solve)
        ok = !std::isnan(got) && std::fabs(sum - rhs) <= (order + 4) * kEps * (mag + std::fabs(rhs)) + kTiny;
      else
        ok = element_ok(got, c.alpha * sum, std::fabs(c.alpha) * mag, order, false, false);
      bad += !ok;
    }
  }
  for (size_t e = 0; e < B.count; ++e)
    if (!written[e] && !same_bits(B.p[e], b0[e])) ++bad;
  for (size_t e = 0; e < A.count; ++e)
    if (!same_bits(A.p[e], a0[e])) ++bad;
  if (bad) t.fail(describe(c) + ": " + std::to_string(bad) + " bad elements");
}

struct tri_dims {
  int64_t m, n;
};
// (m, n): the order is m on the left, n on the right. Small-triangle road
// (orders up to 10) and one past it; the avx2 recursive road (orders up to
// 24 and multiples of 8 up to 128) and its neighbours; register-block
// remainders; several diagonal blocks (kb from the column count on the left
// of STRMM, 240 and 256-wide blocks elsewhere), several column panels (a
// right-hand side wider than 384, a triangle wider than 224 or 336).
const tri_dims k_tri_shapes[] = {{1, 1},   {10, 3},   {11, 4},   {3, 11},  {24, 5},  {25, 7},
                                 {7, 24},  {9, 25},   {31, 6},   {32, 9},  {6, 33},  {128, 5},
                                 {136, 3}, {5, 128},  {4, 136},  {127, 9}, {100, 10}, {10, 100},
                                 {20, 500}, {20, 300}, {401, 12}, {12, 401}, {49, 17}};

// All sixteen cases (and C for T) on every shape, with alpha 1 and a general
// alpha in turn.
TEST(SWideExports, StrsmStrmmEveryCase) {
  per_process([](tally& t) {
    std::mt19937 rng(57);
    int turn = 0;
    for (bool solve : {true, false})
      for (const tri_dims& d : k_tri_shapes)
        for (char side : {'L', 'R'})
          for (char uplo : {'U', 'L'})
            for (char trans : {'N', 'T', 'C'})
              for (char diag : {'N', 'U'}) {
                const float alpha = (turn++ % 3) == 0 ? 1.0f : -0.75f;
                run_trxm({solve, side, uplo, trans, diag, d.m, d.n, alpha, false, false}, rng, t);
              }
  });
}

// alpha 0 (B zero, neither A nor B read), NaN (B all NaN); a subnormal on a
// non-unit diagonal, which the blocked solve must not turn into a
// reciprocal, for orders on every road.
TEST(SWideExports, StrsmStrmmScalarsAndSubnormalDiagonal) {
  per_process([](tally& t) {
    std::mt19937 rng(58);
    for (bool solve : {true, false})
      for (const tri_dims& d : {tri_dims{5, 7}, tri_dims{30, 40}, tri_dims{130, 20}})
        for (char side : {'L', 'R'})
          for (char uplo : {'U', 'L'})
            for (char trans : {'N', 'T'})
              for (char diag : {'N', 'U'})
                for (float alpha : {0.0f, kNaN})
                  run_trxm({solve, side, uplo, trans, diag, d.m, d.n, alpha, false, false}, rng, t);
    for (const tri_dims& d : {tri_dims{20, 9}, tri_dims{30, 40}, tri_dims{50, 37},
                              tri_dims{130, 20}, tri_dims{260, 30}})
      for (char side : {'L', 'R'})
        for (char uplo : {'U', 'L'})
          for (char trans : {'N', 'T'})
            run_trxm({true, side, uplo, trans, 'N', d.m, d.n, 1.5f, true, false}, rng, t);
  });
}

// ---- SSYMM, SSYRK, SSYR2K ----------------------------------------------------------------------

enum class sym_op { symm, syrk, syr2k };

struct sym_call {
  sym_op op;
  char side_or_trans, uplo;  // SSYMM: side; SSYRK, SSYR2K: trans
  int64_t m, n, k;           // SSYMM: C is m x n; SSYRK, SSYR2K: C is n x n, depth k
  float alpha, beta;
  int64_t refuse_after;      // -1: buffers granted; else requests refused after that many
};

std::string describe(const sym_call& c) {
  const char* name = c.op == sym_op::symm ? "ssymm " : c.op == sym_op::syrk ? "ssyrk " : "ssyr2k ";
  return std::string(name) + c.side_or_trans + c.uplo + " m=" + std::to_string(c.m) +
         " n=" + std::to_string(c.n) + " k=" + std::to_string(c.k) + scalars(c.alpha, c.beta) +
         (c.refuse_after >= 0 ? " buffers refused after " + std::to_string(c.refuse_after) : "");
}

void run_sym(const sym_call& c, std::mt19937& rng, tally& t) {
  const bool upper = c.uplo == 'U';
  const bool symm = c.op == sym_op::symm;
  const bool left = c.side_or_trans == 'L', ntr = c.side_or_trans == 'N';
  // SSYMM: A symmetric of order m (left) or n (right), B and C m x n.
  // SSYRK, SSYR2K: A and B n x k (N) or k x n, C n x n.
  const int64_t cm = symm ? c.m : c.n, cn = c.n;
  const int64_t order = left ? c.m : c.n;
  const int64_t a_minor = symm ? order : (ntr ? c.n : c.k), a_major = symm ? order : (ntr ? c.k : c.n);
  const int64_t b_minor = symm ? c.m : a_minor, b_major = symm ? c.n : a_major;
  operand A(a_minor, a_major, lead(a_minor, false, 2));
  operand B(b_minor, b_major, lead(b_minor, false, 1));
  operand C(cm, cn, cm + 3);
  fill(A, rng);
  fill(B, rng);
  fill(C, rng);
  if (symm)  // the triangle not named by uplo is never read
    for (int64_t j = 0; j < order; ++j)
      for (int64_t i = 0; i < order; ++i)
        if (i != j && (i < j) != upper) A.at(i, j) = kNaN;
  // A zero alpha must leave A and B unread; the def SSYMM, which these
  // processor types run until they have their own, multiplies them in
  // anyway, so for SSYMM they stay finite.
  if (c.alpha == 0.0f && !symm) poison(A), poison(B);
  // Which elements of C are written: all of it, or the triangle.
  auto in_c = [&](int64_t i, int64_t j) { return symm || (upper ? i <= j : i >= j); };
  for (int64_t j = 0; j < cn; ++j)
    for (int64_t i = 0; i < cm; ++i)
      if (!in_c(i, j)) C.at(i, j) = kNaN;
      else if (c.beta == 0.0f) C.at(i, j) = kNaN;
  const std::vector<float> a0 = A.snapshot(), b0 = B.snapshot(), c0 = C.snapshot();
  const char so[2] = {c.side_or_trans, 0}, ul[2] = {c.uplo, 0};
  if (c.refuse_after >= 0) qvn::mem_test_fail_after(c.refuse_after);
  switch (c.op) {
    case sym_op::symm:
      qvn::ssymm_entry(so, ul, &c.m, &c.n, &c.alpha, A.p, &A.ld, B.p, &B.ld, &c.beta, C.p, &C.ld);
      break;
    case sym_op::syrk:
      qvn::ssyrk_entry(ul, so, &c.n, &c.k, &c.alpha, A.p, &A.ld, &c.beta, C.p, &C.ld);
      break;
    case sym_op::syr2k:
      qvn::ssyr2k_dispatch(ul, so, &c.n, &c.k, &c.alpha, A.p, &A.ld, B.p, &B.ld, &c.beta, C.p,
                           &C.ld, 1, 1);
      break;
  }
  if (c.refuse_after >= 0) qvn::mem_test_fail_after(-1);

  // The operands in double: the full symmetric matrix; op(A), op(B) n x k.
  auto sym = [&](int64_t i, int64_t j) -> double {
    return (i <= j) == upper ? a0[i + j * A.ld] : a0[j + i * A.ld];
  };
  auto opx = [&](const std::vector<float>& x, int64_t ld, int64_t i, int64_t l) -> double {
    return ntr ? x[i + l * ld] : x[l + i * ld];
  };
  const int64_t depth = symm ? order : c.k;
  const bool nan_all = std::isnan(c.beta) || (std::isnan(c.alpha) && depth > 0);
  const bool zero_all = c.alpha == 0.0f && c.beta == 0.0f;
  const int64_t work = cm * cn * depth;
  int bad = 0;
  for (int64_t j = 0; j < cn; ++j) {
    if (!check_col(j, cn, work)) continue;
    for (int64_t i = 0; i < cm; ++i) {
      const size_t e = i + j * C.ld;
      if (!in_c(i, j)) {
        bad += !same_bits(C.p[e], c0[e]);
        continue;
      }
      double s = 0, mag = 0;
      if (c.alpha != 0.0f && !nan_all)
        for (int64_t q = 0; q < depth; ++q) {
          double term;
          if (symm) term = left ? sym(i, q) * b0[q + j * B.ld] : b0[i + q * B.ld] * sym(q, j);
          else if (c.op == sym_op::syrk) term = opx(a0, A.ld, i, q) * opx(a0, A.ld, j, q);
          else {
            const double t1 = opx(a0, A.ld, i, q) * opx(b0, B.ld, j, q);
            const double t2 = opx(b0, B.ld, i, q) * opx(a0, A.ld, j, q);
            s += t1;
            mag += std::fabs(t1);
            term = t2;
          }
          s += term;
          mag += std::fabs(term);
        }
      const double base = c.beta == 0.0f ? 0.0 : static_cast<double>(c.beta) * c0[e];
      const double want = (c.alpha != 0.0f && depth > 0 ? static_cast<double>(c.alpha) * s : 0.0) + base;
      const double size = (depth > 0 ? std::fabs(static_cast<double>(c.alpha)) * mag : 0.0) + std::fabs(base);
      bad += !element_ok(C.p[e], want, size, 2 * depth, nan_all, zero_all);
    }
  }
  for (size_t e = 0; e < C.count; ++e) {
    if (static_cast<int64_t>(e) % C.ld >= cm && !same_bits(C.p[e], c0[e])) ++bad;  // below each column
  }
  for (size_t e = 0; e < A.count; ++e) bad += !same_bits(A.p[e], a0[e]);
  for (size_t e = 0; e < B.count; ++e) bad += !same_bits(B.p[e], b0[e]);
  if (bad) t.fail(describe(c) + ": " + std::to_string(bad) + " bad elements");
}

struct sym_dims {
  int64_t m, n, k;
};
// SSYMM (m, n): the small road (both up to 10) and past it; slivers around
// the diagonal (orders 20, 30, 31, 49, 100), two depth blocks (order 500).
const sym_dims k_symm_shapes[] = {{10, 10, 0}, {11, 1, 0}, {1, 11, 0}, {3, 7, 0},  {20, 31, 0},
                                  {30, 20, 0}, {49, 9, 0}, {9, 49, 0}, {100, 40, 0}, {37, 100, 0},
                                  {500, 12, 0}, {12, 300, 0}};
// SSYRK, SSYR2K (n, k): the product road of SSYR2K (n up to 128) and past it,
// row blocks around the diagonal, several depth blocks, an empty depth.
const sym_dims k_syrk_shapes[] = {{0, 1, 5},   {0, 2, 3},   {0, 13, 1},   {0, 47, 30},
                                  {0, 49, 60}, {0, 128, 20}, {0, 129, 20}, {0, 200, 50},
                                  {0, 60, 800}, {0, 300, 17}, {0, 30, 0}};

const float k_sym_pairs[][2] = {{1.0f, 0.0f}, {-1.0f, 1.0f}, {1.5f, -0.5f}, {0.0f, 0.5f},
                                {-0.75f, 2.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {kNaN, 1.0f}};

// Both sides and triangles of SSYMM, both triangles and every letter of
// SSYRK and SSYR2K, the scalar pairs in turn.
TEST(SWideExports, SymmetricProducts) {
  per_process([](tally& t) {
    std::mt19937 rng(59);
    int turn = 0;
    auto pair = [&] { return k_sym_pairs[turn++ % 8]; };
    for (const sym_dims& d : k_symm_shapes)
      for (char side : {'L', 'R'})
        for (char uplo : {'U', 'L'})
          for (int r = 0; r < 2; ++r) {
            const float* s = pair();
            run_sym({sym_op::symm, side, uplo, d.m, d.n, 0, s[0], s[1], -1}, rng, t);
          }
    for (sym_op op : {sym_op::syrk, sym_op::syr2k})
      for (const sym_dims& d : k_syrk_shapes)
        for (char trans : {'N', 'T', 'C'})
          for (char uplo : {'U', 'L'}) {
            const float* s = pair();
            // SSYR2K has no entry of its own: the dispatcher expects the
            // entry's quick return (beta 1 with nothing to add) done.
            const bool quick = s[1] == 1.0f && (s[0] == 0.0f || d.k == 0);
            if (op == sym_op::syr2k && quick) continue;
            run_sym({op, trans, uplo, 0, d.n, d.k, s[0], s[1], -1}, rng, t);
          }
  });
}

// ---- no work memory ------------------------------------------------------------------------------

// The shapes that reach the blocked drivers, with every work-buffer request
// refused: each operation ends on its unpacked road, silently, with the
// result it gives with memory. SSYR2K also with only its first or second
// request granted (the product buffer, or one of its two passes).
TEST(SWideExports, RefusedWorkBufferTakesTheUnpackedRoad) {
  per_process([](tally& t) {
    std::mt19937 rng(60);
    for (const dims& d : {dims{193, 195, 50}, dims{97, 99, 50}, dims{73, 75, 50},
                          dims{100, 50, 40}, dims{192, 8, 400}, dims{200, 28, 30}})
      for (CBLAS_LAYOUT l : kLayouts)
        for (CBLAS_TRANSPOSE ta : {CblasNoTrans, CblasTrans})
          for (CBLAS_TRANSPOSE tb : {CblasNoTrans, CblasTrans})
            for (const float* s : {k_pairs[0], k_pairs[2]})
              run_gemm({l, ta, tb, d.m, d.n, d.k, s[0], s[1], false, true}, rng, t);
    for (bool solve : {true, false})
      for (const tri_dims& d : {tri_dims{30, 40}, tri_dims{100, 20}, tri_dims{25, 130}})
        for (char side : {'L', 'R'})
          for (char uplo : {'U', 'L'})
            for (char trans : {'N', 'T'})
              for (char diag : {'N', 'U'})
                run_trxm({solve, side, uplo, trans, diag, d.m, d.n, -0.75f, false, true}, rng, t);
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'})
        for (const sym_dims& d : {sym_dims{49, 30, 0}, sym_dims{20, 100, 0}})
          run_sym({sym_op::symm, side, uplo, d.m, d.n, 0, -0.75f, 0.5f, 0}, rng, t);
    for (char trans : {'N', 'T'})
      for (char uplo : {'U', 'L'})
        for (const sym_dims& d : {sym_dims{0, 60, 40}, sym_dims{0, 150, 30}}) {
          run_sym({sym_op::syrk, trans, uplo, 0, d.n, d.k, 1.5f, 0.5f, 0}, rng, t);
          for (int64_t after : {0, 1, 2})
            run_sym({sym_op::syr2k, trans, uplo, 0, d.n, d.k, 1.5f, 0.5f, after}, rng, t);
        }
  });
}

}  // namespace

}  // namespace test_s_wide_exports
