// The avx DGEMM's kernel-object road end to end: the routing template run
// over the real object, blocking, strategy, blocked driver, beta routine and
// unpacked kernel (only the unpacked selector and the small-K selector,
// whose kernels are not built yet, are counting stand-ins). Shapes straddle
// the M, N and K blocks and the register slivers; results are checked
// against long double, bit for bit against the same blocks composed from
// the scalar reference programs, and, without a work buffer, bit for bit
// against the unpacked kernel.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "blas3/d/avx/dgemm_avx_ref.h"
#include "blas3/d/avx/dgemm_avx_route.h"
#include "blas3/d/avx/dgemm_small_ref.h"
#include "blas3/d/dgemm.h"
#include "runtime/mem.h"
#include "test_dgemm_avx_util.h"

namespace test_dgemm_avx_path {

namespace {

using namespace dgemm_avx_test;
using qvn::l3_kobj;
using qvn_test::target;
namespace avx = qvn::avx;

const double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- the road under test -------------------------------------------------------

// How often each callee of the route ran in the last call.
struct road_counts {
  int select, small_k, nopack, beta, clear, init, strategy, blocked;
  int32_t strategy_seen, blocked_result;
};
road_counts g;

#define ARGS                                                                                    \
  const char *ta, const char *tb, const int64_t *m, const int64_t *n, const int64_t *k,         \
      const double *alpha, const double *a, const int64_t *lda, const double *b,                \
      const int64_t *ldb, const double *beta, double *c, const int64_t *ldc
#define UNNAMED                                                                            \
  const char *, const char *, const int64_t *, const int64_t *, const int64_t *, const double *, \
      const double *, const int64_t *, const double *, const int64_t *, const double *,        \
      double *, const int64_t *
#define FWD ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc

struct real_road {
  // The special unpacked kernels and the small-K kernels do not exist yet.
  static void nopack_select(UNNAMED) { ++g.select; }
  static void small_k_select(UNNAMED) { ++g.small_k; }
  // Everything else is the real thing, counted on the way through.
  static void nopack(ARGS) { ++g.nopack, avx::dgemm_nopack_avx(FWD); }
  static void beta(const int64_t* m, const int64_t* n, const double* b, double* c,
                   const int64_t* ldc) {
    ++g.beta, avx::dgemm_beta_avx(m, n, b, c, ldc);
  }
  static int32_t clear(l3_kobj<double>* o) { return ++g.clear, avx::l3_kobj_clear_avx(o); }
  static void init(l3_kobj<double>* o) { ++g.init, avx::dl3_kobj_init_avx(o); }
  static int32_t strategy(ARGS, l3_kobj<double>* o) {
    return ++g.strategy, qvn::dgemm_strategy_avx(FWD, o);
  }
  static int32_t blocked(ARGS, int32_t s, l3_kobj<double>* o) {
    ++g.blocked, g.strategy_seen = s;
    return g.blocked_result = avx::dgemm_blocked_avx(FWD, s, o);
  }
};
#undef ARGS
#undef UNNAMED
#undef FWD

void run_path(char ta, char tb, int64_t m, int64_t n, int64_t k, double alpha, const double* a,
              int64_t lda, const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  g = road_counts{};
  g.blocked_result = -1;
  const char sa[2] = {ta, 0}, sb[2] = {tb, 0};
  qvn::dgemm_avx_plan<real_road>::run(sa, sb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c,
                                      &ldc);
}

// ---- operands ---------------------------------------------------------------------

// One problem: op(A) m by k, op(B) k by n, both stored with 3 rows of
// padding and ending right at a page with no access; C m by n with ldc m + 2.
struct problem {
  char ta, tb;
  int64_t m, n, k, lda, ldb, ldc;
  guarded a, b;
  std::vector<double> c0;
  static int64_t rows(char t, int64_t r, int64_t q) { return t == 'N' ? r : q; }
  static int64_t cols(char t, int64_t r, int64_t q) { return t == 'N' ? q : r; }
  static int64_t span(int64_t ld, int64_t cols) { return cols > 0 ? ld * (cols - 1) + ld - 3 : 1; }
  problem(char ta_, char tb_, int64_t m_, int64_t n_, int64_t k_, uint32_t seed)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_),
        lda(rows(ta_, m_, k_) + 3), ldb(rows(tb_, k_, n_) + 3), ldc(m_ + 2),
        a(span(lda, cols(ta_, m_, k_)), true), b(span(ldb, cols(tb_, k_, n_)), true),
        c0(filled(ldc * n_, seed + 2)) {
    fill(a.data, span(lda, cols(ta, m, k)), seed);
    fill(b.data, span(ldb, cols(tb, k, n)), seed + 1);
  }
  double opa(int64_t i, int64_t q) const { return ta == 'N' ? a.data[i + q * lda] : a.data[q + i * lda]; }
  double opb(int64_t q, int64_t j) const { return tb == 'N' ? b.data[q + j * ldb] : b.data[j + q * ldb]; }
  // C as the caller hands it in: NaN everywhere when beta is 0, to show
  // that no old value reaches the result.
  std::vector<double> c_in(double beta) const {
    std::vector<double> c = c0;
    if (beta == 0.0) c.assign(c.size(), kNan);
    return c;
  }
  void run(double alpha, double beta, double* c) const {
    run_path(ta, tb, m, n, k, alpha, a.data, lda, b.data, ldb, beta, c, ldc);
  }
};

bool same_or_both_nan(double x, double y) {
  return (std::isnan(x) && std::isnan(y)) || same_bits(&x, &y, 1);
}

void expect_same(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t e = 0; e < got.size(); ++e)
    ASSERT_TRUE(same_or_both_nan(got[e], want[e]))
        << what << " element " << e << ": " << got[e] << " vs " << want[e];
}

// ---- the reference composition of the blocks ---------------------------------------

// The product as the object road composes it, from the scalar reference
// programs: C scaled where beta is neither 0 nor 1; then per M block and
// K block the packed alpha*A block, and per N block the packed B panel and
// one inner kernel call that stores (first K block with beta 0) or adds.
// The blocks are the object's own.
std::vector<double> composed(const problem& p, double alpha, double beta) {
  std::vector<double> c = p.c_in(beta);
  l3_kobj<double> o{};
  avx::l3_kobj_clear_avx(&o);
  avx::dl3_kobj_init_avx(&o);
  o.blocking(&p.m, &p.n, &p.k, &o);
  double first = beta;
  if (!(beta == 1.0) && !(beta == 0.0)) {
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i) c[i + j * p.ldc] = beta * c[i + j * p.ldc];
    first = 1.0;
  }
  std::vector<double> ap(static_cast<size_t>(o.mb * o.kb)), bp(static_cast<size_t>(o.kb * o.nb));
  int64_t start, w, r;
  for (int64_t i0 = 0; i0 < p.m; i0 += o.mb) {
    const int64_t mc = std::min(p.m - i0, o.mb);
    for (int64_t p0 = 0; p0 < p.k; p0 += o.kb) {
      const int64_t kc = std::min(p.k - p0, o.kb);
      for (int64_t i = 0; i < mc; ++i) {
        qvn::ref::dko_panel_of(i, mc, kc, 8, &start, &w, &r);
        for (int64_t q = 0; q < kc; ++q) ap[start + q * w + r] = alpha * p.opa(i0 + i, p0 + q);
      }
      for (int64_t j0 = 0; j0 < p.n; j0 += o.nb) {
        const int64_t nc = std::min(p.n - j0, o.nb);
        for (int64_t j = 0; j < nc; ++j) {
          qvn::ref::dko_panel_of(j, nc, kc, 4, &start, &w, &r);
          for (int64_t q = 0; q < kc; ++q) bp[start + q * w + r] = p.opb(p0 + q, j0 + j);
        }
        qvn::ref::dgemm_kernel_avx_ref(p0 == 0 && first == 0.0, mc, nc, kc, ap.data(), bp.data(),
                                       c.data() + i0 + j0 * p.ldc, p.ldc);
      }
    }
  }
  return c;
}

// The unpacked kernel's reference program with the caller's beta.
std::vector<double> unpacked(const problem& p, double alpha, double beta) {
  std::vector<double> c = p.c_in(beta);
  const char sa[2] = {p.ta, 0}, sb[2] = {p.tb, 0};
  qvn::ref::dgemm_nopack_avx_ref(sa, sb, p.m, p.n, p.k, alpha, p.a.data, p.lda, p.b.data, p.ldb,
                                 beta, c.data(), p.ldc);
  return c;
}

// Against long double: alpha*op(A)*op(B) + beta*C0, all NaN for a NaN beta.
void expect_accurate(const problem& p, const std::vector<long double>& prod, double alpha,
                     double beta, const std::vector<double>& c, const std::string& what) {
  if (std::isnan(beta)) {
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i)
        ASSERT_TRUE(std::isnan(c[i + j * p.ldc])) << what << " i=" << i << " j=" << j;
    return;
  }
  std::vector<long double> exact(prod);
  if (beta != 0.0)
    for (int64_t j = 0; j < p.n; ++j)
      for (int64_t i = 0; i < p.m; ++i)
        exact[i + j * p.m] += static_cast<long double>(beta) * p.c0[i + j * p.ldc];
  // Operands lie within 2^-7 .. 2^6 in magnitude.
  const long double scale = std::fabs(alpha) * 4096.0L + std::fabs(beta) * 64.0L;
  SCOPED_TRACE(what);
  expect_close(c.data(), p.ldc, exact, p.m, p.n, p.k, scale);
}

const char kPairs[4][2] = {{'N', 'N'}, {'N', 'T'}, {'T', 'N'}, {'T', 'T'}};
const double kBetas[4] = {0.0, 1.0, -1.3, kNan};

std::string describe(const problem& p, double alpha, double beta) {
  return std::string(1, p.ta) + p.tb + " m=" + std::to_string(p.m) + " n=" + std::to_string(p.n) +
         " k=" + std::to_string(p.k) + " alpha=" + std::to_string(alpha) +
         " beta=" + std::to_string(beta);
}

struct shape {
  int64_t m, n, k;
  double alpha;
  const char* why;
};

// ---- the blocked road --------------------------------------------------------------

// Every shape reaches the blocked driver under strategy 128 and is computed
// by it (no fallback): the sums of each K block in the kernel's order, the
// K blocks added in increasing order, one beta pass where beta is neither 0
// nor 1, and no old value of C surviving a beta of 0.
TEST(DgemmAvxPath, BlockedRoadMatchesTheComposedBlocksAndLongDouble) {
  QVN_REQUIRE_TARGET(target::avx);
  const shape shapes[] = {
      {8, 9, 257, 0.7, "K blocks 128 + 128 + 1, one sliver"},
      {9, 8, 513, -1.0, "K blocks 256 + 256 + 1, a 1-row sliver"},
      {63, 65, 64, 1.0, "k = 64 kernels, slivers 8*7 + 4 + 2 + 1"},
      {65, 63, 63, -0.7, "k = 63 kernels, slivers 8*8 + 1"},
      {64, 257, 40, 0.7, "N blocks 256 + 1: slivers laid side by side and reused"},
      {257, 255, 255, 1.0, "one K block of 255, M = 32 slivers + 1"},
      {255, 17, 20, -1.0, "K < 32: N blocks 16 + 1"},
      {300, 300, 300, 0.7, "K blocks 150 + 150, N blocks 256 + 44"},
      {130, 260, 511, -0.7, "K blocks 255 + 255 + 1, N blocks 256 + 4"},
      {5001, 4, 2, 1.0, "M blocks 5000 + 1"},
      {80, 80, 5, 0.7, "k <= 6 with m, n > 40"},
      {12, 500, 12, 1.0, "m = k = 12 with beta != 0"},
  };
  uint32_t seed = 100;
  for (const shape& s : shapes)
    for (const auto& pr : kPairs) {
      const problem p(pr[0], pr[1], s.m, s.n, s.k, seed += 7);
      const std::vector<long double> prod = product_ld(p.ta, p.tb, p.m, p.n, p.k, s.alpha, p.a.data,
                                                       p.lda, p.b.data, p.ldb, 0.0, nullptr, 0);
      for (double beta : kBetas) {
        if (s.m == 12 && beta == 0.0) continue;  // the unpacked selector's shape
        const std::string what = describe(p, s.alpha, beta) + " (" + s.why + ")";
        std::vector<double> c = p.c_in(beta);
        p.run(s.alpha, beta, c.data());
        ASSERT_EQ(g.blocked, 1) << what;
        EXPECT_EQ(g.strategy_seen, qvn::strategy_mkn_pack_ab) << what;
        EXPECT_EQ(g.blocked_result, 0) << what;
        EXPECT_EQ(g.clear + g.init + g.strategy, 3) << what;
        EXPECT_EQ(g.select + g.small_k + g.nopack, 0) << what;
        EXPECT_EQ(g.beta, beta == 0.0 || beta == 1.0 ? 0 : 1) << what;
        expect_same(c, composed(p, s.alpha, beta), what);
        expect_accurate(p, prod, s.alpha, beta, c, what);
      }
    }
}

// ---- fallbacks to the unpacked kernel ------------------------------------------------

// Shapes below the register block (the route's own test), below the
// driver's minimum depth, and of no depth: the unpacked kernel computes
// them, bit for bit as if called directly with the caller's beta.
TEST(DgemmAvxPath, SmallShapesGoToTheUnpackedKernel) {
  QVN_REQUIRE_TARGET(target::avx);
  struct fallback {
    int64_t m, n, k;
    int blocked;  // 1 when the driver takes the call and falls back itself
  };
  const fallback cases[] = {
      {100, 3, 4, 0},   // n < nr
      {7, 50, 200, 0},  // m < mr
      {80, 80, 0, 0},   // k < kr: only the beta pass
      {80, 80, 1, 1},   // k < the driver's minimum of 2
  };
  uint32_t seed = 900;
  for (const fallback& f : cases)
    for (const auto& pr : kPairs)
      for (double beta : kBetas) {
        const problem p(pr[0], pr[1], f.m, f.n, f.k, seed += 5);
        const double alpha = -0.7;
        const std::string what = describe(p, alpha, beta);
        std::vector<double> c = p.c_in(beta);
        p.run(alpha, beta, c.data());
        EXPECT_EQ(g.blocked, f.blocked) << what;
        EXPECT_EQ(g.nopack, 1 - f.blocked) << what;
        EXPECT_EQ(g.select + g.small_k, 0) << what;
        if (f.blocked) { EXPECT_EQ(g.blocked_result, 0) << what; }
        expect_same(c, unpacked(p, alpha, beta), what);
      }
}

// Without a work buffer the driver hands the whole product to the unpacked
// kernel: the same bits as the unpacked kernel alone, which differ from the
// blocked road's (the sums are ordered otherwise).
struct fail_buffers {
  fail_buffers() { qvn::mem_test_fail_after(0); }
  ~fail_buffers() { qvn::mem_test_fail_after(-1); }
};

TEST(DgemmAvxPath, NoWorkBufferGivesTheUnpackedKernelsBits) {
  QVN_REQUIRE_TARGET(target::avx);
  const shape shapes[] = {
      {65, 63, 63, 0.7, "one K block"},
      {40, 70, 300, -1.0, "two K blocks"},
  };
  uint32_t seed = 500;
  for (const shape& s : shapes)
    for (const auto& pr : kPairs)
      for (double beta : kBetas) {
        const problem p(pr[0], pr[1], s.m, s.n, s.k, seed += 3);
        const std::string what = describe(p, s.alpha, beta) + " (" + s.why + ")";
        std::vector<double> c = p.c_in(beta);
        {
          fail_buffers f;
          p.run(s.alpha, beta, c.data());
        }
        ASSERT_EQ(g.blocked, 1) << what;
        EXPECT_EQ(g.blocked_result, 0) << what;
        const std::vector<double> want = unpacked(p, s.alpha, beta);
        expect_same(c, want, what);
        if (std::isnan(beta)) continue;
        // The fallback is visible: with a buffer the result has other bits.
        std::vector<double> blocked = p.c_in(beta);
        p.run(s.alpha, beta, blocked.data());
        EXPECT_FALSE(same_bits(blocked.data(), want.data(), static_cast<int64_t>(want.size())))
            << what;
      }
}

// ---- alpha 0 -----------------------------------------------------------------------------

// A page nobody may touch.
struct no_access {
  const void* p = qvn_test::no_access_page();
  const double* at() const { return static_cast<const double*>(p); }
};

// alpha 0 leaves beta*C (zeros for beta 0, NaNs in C included) and never
// reads A or B; the one road that leaves the object path is the small-K
// selector (beta 1, all sizes at most 10), and m = k = 9 or 12 with beta 0
// goes to the unpacked selector whatever alpha is.
TEST(DgemmAvxPath, AlphaZeroLeavesBetaTimesCWithoutReadingAOrB) {
  QVN_REQUIRE_TARGET(target::avx);
  const no_access page;
  ASSERT_NE(page.p, nullptr);
  struct az {
    int64_t m, n, k;
    bool object;  // false: a selector stand-in takes it for some betas
  };
  const az cases[] = {{300, 300, 300, true}, {8, 9, 257, true}, {64, 257, 40, true},
                      {100, 3, 4, true},     {6, 5, 5, false},  {9, 50, 9, false}};
  for (const az& s : cases)
    for (const auto& pr : kPairs)
      for (double beta : kBetas) {
        const int64_t ldc = s.m + 1;
        const std::vector<double> c0 = filled(ldc * s.n, 77);
        std::vector<double> c = beta == 0.0 ? std::vector<double>(c0.size(), kNan) : c0;
        const std::string what = std::string(1, pr[0]) + pr[1] + " m=" + std::to_string(s.m) +
                                 " n=" + std::to_string(s.n) + " k=" + std::to_string(s.k) +
                                 " beta=" + std::to_string(beta);
        // A lead of 1 lets the page's address stand for any layout.
        run_path(pr[0], pr[1], s.m, s.n, s.k, 0.0, page.at(), 1, page.at(), 1, beta, c.data(), ldc);
        EXPECT_EQ(g.blocked + g.nopack, 0) << what;
        const bool to_small_k = s.m <= 10 && s.n <= 10 && s.k <= 10 && beta == 1.0;
        const bool to_select = s.m == 9 && s.k == 9 && beta == 0.0;
        if (to_small_k || to_select) {
          EXPECT_EQ(g.small_k, to_small_k ? 1 : 0) << what;
          EXPECT_EQ(g.select, to_select ? 1 : 0) << what;
          continue;  // the stand-ins compute nothing
        }
        EXPECT_EQ(g.clear + g.init, 2) << what;
        EXPECT_EQ(g.strategy + g.select + g.small_k, 0) << what;
        EXPECT_EQ(g.beta, beta == 1.0 ? 0 : 1) << what;
        for (int64_t j = 0; j < s.n; ++j)
          for (int64_t i = 0; i < s.m; ++i) {
            const size_t e = static_cast<size_t>(i + j * ldc);
            const double want = beta == 0.0 ? 0.0 : beta == 1.0 ? c0[e] : beta * c0[e];
            ASSERT_TRUE(same_or_both_nan(c[e], want)) << what << " i=" << i << " j=" << j;
          }
        // Rows between the columns stay as they were.
        for (int64_t j = 0; j < s.n; ++j) {
          const size_t e = static_cast<size_t>(s.m + j * ldc);
          ASSERT_TRUE(same_or_both_nan(c[e], beta == 0.0 ? kNan : c0[e])) << what;
        }
      }
}

// ---- the dispatched variant ----------------------------------------------------------

// dgemm_avx is the road over the real kernels: on each road's shapes it
// gives the bits of that road's reference programs (the object road's
// composed blocks, the unpacked kernel's, the general and fixed-order
// unpacked kernels', the small-K kernels').
TEST(DgemmAvxPath, VariantGivesEachRoadsReferenceBits) {
  QVN_REQUIRE_TARGET(target::avx);
  enum class road { composed, unpacked, general, fixed, small_k };
  struct road_case {
    int64_t m, n, k;
    double alpha, beta;
    road r;  // for N, N; the other pairs take the general kernels where r is fixed
  };
  const road_case cases[] = {
      {300, 300, 300, 0.7, -1.3, road::composed},
      {65, 63, 63, 1.0, 0.0, road::composed},
      {80, 80, 5, -0.7, 1.0, road::composed},
      {12, 500, 12, 1.0, 2.0, road::composed},
      {7, 50, 200, -0.7, 1.0, road::unpacked},   // k > 128, below the register block
      {50, 5, 100, 0.7, -1.3, road::general},    // skinny
      {3, 90, 40, 1.0, 0.0, road::general},
      {30, 20, 6, 0.7, 1.0, road::general},      // small depth, sides at most 40
      {6, 10, 6, 0.7, 2.0, road::fixed},
      {6, 7, 6, -1.0, 0.0, road::fixed},
      {9, 40, 9, 1.0, 0.0, road::fixed},
      {12, 30, 12, -0.7, 0.0, road::fixed},
      {8, 8, 4, 0.0, 1.0, road::small_k},
  };
  uint32_t seed = 1300;
  for (const road_case& rc : cases)
    for (const auto& pr : kPairs) {
      const problem p(pr[0], pr[1], rc.m, rc.n, rc.k, seed += 11);
      const std::string what = describe(p, rc.alpha, rc.beta);
      const bool ta = p.ta == 'T', tb = p.tb == 'T', beta0 = rc.beta == 0.0;
      std::vector<double> want = p.c_in(rc.beta);
      road r = rc.r;
      // The T, N pair of small depth goes on to the object road.
      if (r == road::general && rc.k <= 6 && ta && !tb && rc.m * rc.n / (rc.m + rc.n) > 9)
        r = road::composed;
      if (r == road::fixed && (ta || tb)) r = road::general;
      switch (r) {
        case road::composed: want = composed(p, rc.alpha, rc.beta); break;
        case road::unpacked: want = unpacked(p, rc.alpha, rc.beta); break;
        case road::general:
          qvn::ref::dgemm_nopack_small_avx_ref(ta, tb, beta0, p.m, p.n, p.k, rc.alpha, p.a.data,
                                               p.lda, p.b.data, p.ldb, rc.beta, want.data(), p.ldc);
          break;
        case road::fixed:
          qvn::ref::dgemm_nopack_fixed_avx_ref(static_cast<int>(p.m), beta0, p.n, rc.alpha,
                                               p.a.data, p.lda, p.b.data, p.ldb, rc.beta,
                                               want.data(), p.ldc);
          break;
        case road::small_k:
          qvn::ref::dgemm_small_k_avx_ref(p.k, ta, tb, p.m, p.n, p.k, rc.alpha, p.a.data, p.lda,
                                          p.b.data, p.ldb, rc.beta, want.data(), p.ldc);
          break;
      }
      std::vector<double> c = p.c_in(rc.beta);
      const char sa[2] = {p.ta, 0}, sb[2] = {p.tb, 0};
      avx::dgemm_avx(sa, sb, &p.m, &p.n, &p.k, &rc.alpha, p.a.data, &p.lda, p.b.data, &p.ldb,
                     &rc.beta, c.data(), &p.ldc);
      expect_same(c, want, what);
    }
}

}  // namespace

}  // namespace test_dgemm_avx_path
