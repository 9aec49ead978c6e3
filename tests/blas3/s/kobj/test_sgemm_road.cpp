// The roads of one SGEMM call on the avx, mc3 and mc targets, the small-
// shape selectors and the blocked driver of single precision, each
// instantiated over recording stand-ins: every case lists the calls it
// must make, in order, with the scalars they receive.
#define QVN_CPU_TARGET sroadtest
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sgemm_kobj_road.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/mem.h"
#include "support/child.h"

namespace test_sgemm_road {

using namespace qvn;
using namespace qvn::sroadtest;

namespace {

std::vector<std::string> g_log;

std::string f(const float* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(*p));
  return buf;
}
std::string join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : " | ") + x;
  return s;
}

// The object the stand-in fill produces: the avx, mc3 or mc row's register
// units (the variants' minimums).
int64_t g_units[3] = {8, 8, 4};

void blocking_standin(const int64_t*, const int64_t*, const int64_t*, skobj* o) {
  g_log.push_back("blocking");
  o->mb = o->nb = o->kb = 64;
}

struct road_standins {
  static void fixed6_select(QVN_GEMM_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc;
    g_log.push_back("fixed6 beta " + f(beta));
  }
  static void small_k_select(QVN_GEMM_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc;
    g_log.push_back("small_k k " + std::to_string(*k) + " beta " + f(beta));
  }
  static void nopack(QVN_GEMM_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc;
    g_log.push_back("nopack beta " + f(beta));
  }
  static void beta(QVN_GEMM_BETA_PARAMS(float)) {
    (void)m, (void)n, (void)c, (void)ldc;
    g_log.push_back("beta " + f(beta));
  }
  static int32_t clear(skobj* o) {
    g_log.push_back("clear");
    return l3_kobj_clear(o);
  }
  static void init(skobj* o) {
    g_log.push_back("init");
    o->mr = g_units[0], o->nr = g_units[1], o->kr = g_units[2];
    o->blocking = blocking_standin;
  }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc, (void)obj;
    g_log.push_back("strategy beta " + f(beta));
    return 4;
  }
  static int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc, (void)obj;
    g_log.push_back("blocked s" + std::to_string(strategy) + " beta " + f(beta));
    return 0;
  }
  static void small_k_kernel(QVN_GEMM_PARAMS(float), int64_t la, int64_t lb) {
    (void)transa, (void)transb, (void)m, (void)n, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)c, (void)ldc, (void)beta;
    g_log.push_back("k" + std::to_string(*k) + " lengths " + std::to_string(la) + " " +
                    std::to_string(lb));
  }
  static constexpr sgemm_small_k_sig* const small_k[10] = {
      small_k_kernel, small_k_kernel, small_k_kernel, small_k_kernel, small_k_kernel,
      small_k_kernel, small_k_kernel, small_k_kernel, small_k_kernel, small_k_kernel};
};

struct road_case {
  const char* ta;
  int64_t m, n, k;
  float alpha, beta;
  const char* calls;
};

std::string run_avx(const road_case& rc) {
  g_log.clear();
  g_units[0] = 8, g_units[1] = 8, g_units[2] = 4;
  const int64_t m = rc.m, n = rc.n, k = rc.k, ld = 200;
  float a[4] = {}, b[4] = {}, c[4] = {};
  sgemm_avx_road<road_standins>(rc.ta, "N", &m, &n, &k, &rc.alpha, a, &ld, b, &ld, &rc.beta, c, &ld);
  return join(g_log);
}
std::string run_kobj(const road_case& rc, int64_t mr, int64_t nr) {
  g_log.clear();
  g_units[0] = mr, g_units[1] = nr, g_units[2] = 4;
  const int64_t m = rc.m, n = rc.n, k = rc.k, ld = 200;
  float a[4] = {}, b[4] = {}, c[4] = {};
  sgemm_kobj_road<road_standins>(rc.ta, "N", &m, &n, &k, &rc.alpha, a, &ld, b, &ld, &rc.beta, c, &ld);
  return join(g_log);
}

}  // namespace

TEST(SgemmAvxRoad, CallsOfEachShape) {
  const float nan = NAN;
  const road_case cases[] = {
      {"N", 0, 5, 5, 1, 1, ""},
      {"N", 5, -1, 5, 1, 1, ""},
      {"N", 5, 5, 5, 0, 1, "small_k k 5 beta 1"},
      {"N", 100, 100, 50, 0, 0, "clear | init | beta 0"},
      {"N", 100, 100, 50, 0, 2.5f, "clear | init | beta 2.5"},
      {"N", 50, 50, 128, 1, 1, "fixed6 beta 1"},
      {"N", 50, 50, 129, 1, 0, "clear | init | blocking | blocked s2 beta 0"},
      {"T", 31, 4, 4, 1, 3, "fixed6 beta 3"},
      {"T", 31, 5, 4, 1, 3, "clear | init | beta 3 | nopack beta 1"},
      {"T", 31, 8, 4, 1, 3, "clear | init | beta 3 | blocking | blocked s2 beta 1"},
      {"t", 30, 30, 128, 1, 1, "fixed6 beta 1"},
      {"N", 7, 1000, 7, 1, 1, "fixed6 beta 1"},
      {"N", 8, 1000, 7, 1, 1, "clear | init | blocking | blocked s2 beta 1"},
      {"N", 60, 3, 500, 1, 0, "clear | init | nopack beta 0"},
      {"N", 60, 60, 0, 1, 0.5f, "clear | init | beta 0.5 | nopack beta 1"},
      {"N", 5, 5, 0, 1, 1, "fixed6 beta 1"},
      {"N", 60, 60, 60, nan, 1, "clear | init | blocking | blocked s2 beta 1"},
      {"N", 60, 60, 60, 1, nan, "clear | init | beta nan | blocking | blocked s2 beta 1"},
      {"N", 60, 60, 60, 1, -0.0f, "clear | init | blocking | blocked s2 beta -0"},
  };
  for (const road_case& rc : cases)
    EXPECT_EQ(run_avx(rc), rc.calls) << rc.ta << " " << rc.m << "x" << rc.n << "x" << rc.k
                                     << " alpha " << rc.alpha << " beta " << rc.beta;
}

TEST(SgemmKobjRoad, CallsOfEachShapeOnMc3AndMc) {
  const float nan = NAN;
  // mc3 (4, 8, 4) and mc (8, 4, 4): the same road, their own minimums.
  struct two { road_case rc; const char* mc3; const char* mc; };
  const two cases[] = {
      {{"N", 0, 5, 5, 1, 1, ""}, "", ""},
      {{"N", 10, 10, 10, 0, 1, ""}, "k10 lengths 1 1", "k10 lengths 1 1"},
      {{"N", 10, 10, 10, 0, 0.5f, ""}, "clear | init | beta 0.5", "clear | init | beta 0.5"},
      {{"N", 10, 10, 11, 1, 1, ""},
       "clear | init | blocking | strategy beta 1 | blocked s4 beta 1",
       "clear | init | blocking | strategy beta 1 | blocked s4 beta 1"},
      {{"N", 3, 100, 100, 1, 0, ""}, "clear | init | beta 0 | nopack beta 1",
       "clear | init | beta 0 | nopack beta 1"},
      {{"N", 6, 8, 100, 1, 1, ""},
       "clear | init | blocking | strategy beta 1 | blocked s4 beta 1",
       "clear | init | nopack beta 1"},
      {{"N", 8, 6, 100, 1, 1, ""}, "clear | init | nopack beta 1",
       "clear | init | blocking | strategy beta 1 | blocked s4 beta 1"},
      {{"N", 100, 100, 0, 1, 2, ""}, "clear | init | beta 2 | nopack beta 1",
       "clear | init | beta 2 | nopack beta 1"},
      {{"N", 100, 100, 100, 1, nan, ""},
       "clear | init | beta nan | blocking | strategy beta 1 | blocked s4 beta 1",
       "clear | init | beta nan | blocking | strategy beta 1 | blocked s4 beta 1"},
      {{"N", 100, 100, 100, 1, -0.0f, ""},
       "clear | init | beta -0 | blocking | strategy beta 1 | blocked s4 beta 1",
       "clear | init | beta -0 | blocking | strategy beta 1 | blocked s4 beta 1"},
  };
  for (const two& t : cases) {
    EXPECT_EQ(run_kobj(t.rc, 4, 8), t.mc3) << "mc3 " << t.rc.m << "x" << t.rc.n << "x" << t.rc.k;
    EXPECT_EQ(run_kobj(t.rc, 8, 4), t.mc) << "mc " << t.rc.m << "x" << t.rc.n << "x" << t.rc.k;
  }
}

TEST(SgemmSmallKSelect, KernelOfTheDepthWithLengthsOne) {
  for (int64_t k : {1, 6, 10, 11, 0, -3}) {
    g_log.clear();
    const int64_t m = 3, n = 3, ld = 3;
    const float one = 1.0f;
    float x[9] = {};
    sgemm_small_k_select<road_standins>("N", "N", &m, &n, &k, &one, x, &ld, x, &ld, &one, x, &ld);
    EXPECT_EQ(join(g_log), k >= 1 && k <= 10 ? "k" + std::to_string(k) + " lengths 1 1" : "") << k;
  }
}

namespace {
struct fixed6_standins {
#define QVN_STANDIN(name)                                   \
  static void name(QVN_GEMM_PARAMS(float)) {                \
    (void)transa, (void)transb, (void)m, (void)n, (void)k;  \
    (void)alpha, (void)a, (void)lda, (void)b, (void)ldb;    \
    (void)beta, (void)c, (void)ldc;                         \
    g_log.push_back(#name);                                 \
  }
  QVN_STANDIN(nn) QVN_STANDIN(nt) QVN_STANDIN(tn) QVN_STANDIN(tt) QVN_STANDIN(nn_m6k6)
  QVN_STANDIN(nn_beta0) QVN_STANDIN(nt_beta0) QVN_STANDIN(tn_beta0) QVN_STANDIN(tt_beta0)
  QVN_STANDIN(nn_m6k6_beta0)
#undef QVN_STANDIN
};
}  // namespace

TEST(SgemmFixed6Select, KernelOfBetaLettersAndShape) {
  const float nan = NAN;
  struct sel { const char *ta, *tb; int64_t m, k; float beta; const char* kernel; };
  const sel cases[] = {
      {"n", "N", 6, 6, 0.5f, "nn_m6k6"},   {"N", "N", 6, 5, 0.5f, "nn"},
      {"N", "N", 5, 6, 0.5f, "nn"},        {"T", "t", 6, 6, -0.0f, "tt_beta0"},
      {"N", "C", 6, 6, nan, "nt"},         {"T", "N", 6, 6, 2, "tn"},
      {"C", "C", 3, 3, 1, "tt"},           {"N", "N", 6, 6, 0, "nn_m6k6_beta0"},
      {"N", "N", 7, 6, 0, "nn_beta0"},     {"N", "T", 6, 6, 0, "nt_beta0"},
      {"x", "n", 6, 6, 0, "tn_beta0"},
  };
  for (const sel& s : cases) {
    g_log.clear();
    const int64_t n = 1000, ld = 10;
    const float one = 1.0f;
    float x[4] = {};
    sgemm_fixed6_select<fixed6_standins>(s.ta, s.tb, &s.m, &n, &s.k, &one, x, &ld, x, &ld, &s.beta,
                                         x, &ld);
    EXPECT_EQ(join(g_log), s.kernel) << s.ta << s.tb << " m " << s.m << " k " << s.k << " beta "
                                     << s.beta;
  }
}

// ---- the blocked driver ------------------------------------------------------------------------

namespace {

// A fixture object whose slots record their calls; register units 8, 4, 4;
// blocks preset by each case.
alignas(4096) float g_area[3][16384];

struct slots {
  static void blocking(const int64_t* m, const int64_t* n, const int64_t* k, skobj* o) {
    g_log.push_back("blocking " + std::to_string(*m) + " " + std::to_string(*n) + " " +
                    std::to_string(*k));
    o->mb = 16, o->nb = 12, o->kb = 8;
  }
  static int32_t work_size(int32_t req, int32_t clip, const int64_t*, const int64_t*,
                           const int64_t*, skobj* o) {
    g_log.push_back("size " + std::to_string(req) + " " + std::to_string(clip));
    o->a_stride = 8 * l3::round_up(o->kb, 4), o->b_stride = 4 * l3::round_up(o->kb, 4);
    return 0;
  }
  static bool refuse;
  static int32_t work_alloc(int32_t req, void** raw, skobj* o) {
    g_log.push_back("alloc " + std::to_string(req));
    *raw = refuse ? nullptr : mem_buffer_alloc(64, 128);
    o->a_pack = g_area[0], o->kern_buf = g_area[1], o->b_pack = g_area[2];
    return 0;
  }
  static void pack_a(QVN_L3_PACK_PARAMS(float)) {
    (void)src, (void)ld, (void)dst, (void)stride;
    g_log.push_back("packA " + std::to_string(*rows) + "x" + std::to_string(*cols) + " alpha " +
                    f(alpha));
  }
  static void pack_b(QVN_L3_PACK_PARAMS(float)) {
    (void)src, (void)ld, (void)dst, (void)stride, (void)alpha;
    g_log.push_back("packB " + std::to_string(*rows) + "x" + std::to_string(*cols));
  }
  static void kernel(QVN_GEMM_PARAMS(float), float* work, int32_t mode) {
    (void)transa, (void)transb, (void)a, (void)lda, (void)b, (void)ldb, (void)c, (void)ldc;
    (void)work;
    g_log.push_back("kernel " + std::to_string(*m) + "x" + std::to_string(*n) + "x" +
                    std::to_string(*k) + " alpha " + (alpha ? f(alpha) : "null") + " beta " +
                    f(beta) + " mode " + std::to_string(mode));
  }
};
bool slots::refuse = false;

void beta_standin(QVN_GEMM_BETA_PARAMS(float)) {
  (void)m, (void)n, (void)c, (void)ldc;
  g_log.push_back("scale " + f(beta));
}
void nopack_standin(QVN_GEMM_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
  (void)b, (void)ldb, (void)c, (void)ldc;
  g_log.push_back("nopack beta " + f(beta));
}
int32_t strategy_standin(QVN_GEMM_STRATEGY_PARAMS(float)) {
  (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
  (void)b, (void)ldb, (void)beta, (void)c, (void)ldc, (void)obj;
  g_log.push_back("strategy");
  return 4;
}

skobj fixture(int64_t mb, int64_t nb, int64_t kb) {
  skobj o;
  l3_kobj_clear(&o);
  o.mr = 8, o.nr = 4, o.kr = 4, o.kern_area_factor = 4;
  o.min_m = 8, o.min_n = 4, o.min_k = 4;
  o.mb = mb, o.nb = nb, o.kb = kb;
  o.blocking = slots::blocking, o.block_clip = slots::work_size, o.work_alloc = slots::work_alloc;
  o.pack_a_n = o.pack_a_t = o.pack_a_c = slots::pack_a;
  o.pack_b_n = o.pack_b_t = o.pack_b_c = slots::pack_b;
  o.kernel = slots::kernel;
  return o;
}

struct driver_case {
  const char* name;
  int32_t strategy;
  int64_t m, n, k, mb, nb, kb;
  float alpha, beta;
  bool refuse;
  int32_t result;
  std::vector<std::string> calls;
};

}  // namespace

TEST(SgemmBlocked, CallsOfEachStrategy) {
  const float nan = NAN;
  const driver_case cases[] = {
      {"two N blocks, two K blocks, two M blocks, beta 0 on the first K block", 2, 20, 14, 10, 16,
       12, 8, 2, 0, false, 0,
       {"size 100 107", "alloc 100",
        "packB 8x12", "packA 16x8 alpha 2", "kernel 16x12x8 alpha 1 beta 0 mode 2",
        "packA 4x8 alpha 2", "kernel 4x12x8 alpha 1 beta 0 mode 2",
        "packB 2x12", "packA 16x2 alpha 2", "kernel 16x12x4 alpha 1 beta 1 mode 2",
        "packA 4x2 alpha 2", "kernel 4x12x4 alpha 1 beta 1 mode 2",
        "packB 8x2", "packA 16x8 alpha 2", "kernel 16x2x8 alpha 1 beta 0 mode 2",
        "packA 4x8 alpha 2", "kernel 4x2x8 alpha 1 beta 0 mode 2",
        "packB 2x2", "packA 16x2 alpha 2", "kernel 16x2x4 alpha 1 beta 1 mode 2",
        "packA 4x2 alpha 2", "kernel 4x2x4 alpha 1 beta 1 mode 2"}},
      {"beta 3 scaled once, then beta 1", 2, 16, 12, 8, 16, 12, 8, 1, 3, false, 0,
       {"scale 3", "size 100 107", "alloc 100", "packB 8x12", "packA 16x8 alpha 1",
        "kernel 16x12x8 alpha 1 beta 1 mode 2"}},
      {"NaN beta scales", 2, 16, 12, 8, 16, 12, 8, 1, nan, false, 0,
       {"scale nan", "size 100 107", "alloc 100", "packB 8x12", "packA 16x8 alpha 1",
        "kernel 16x12x8 alpha 1 beta 1 mode 2"}},
      {"blocks chosen by the slot, default strategy", 0, 16, 12, 8, 0, 12, 8, 1, 1, false, 0,
       {"blocking 16 12 8", "strategy", "size 105 107", "alloc 105",
        "packA 16x8 alpha 1", "kernel 16x12x8 alpha 1 beta 1 mode 3"}},
      {"strategy 4 scales a zero beta and reads B in place at the true depth", 4, 16, 12, 6, 16,
       12, 8, 1, 0, false, 0,
       {"scale 0", "size 105 107", "alloc 105", "packA 16x6 alpha 1",
        "kernel 16x12x6 alpha 1 beta 1 mode 3"}},
      {"alpha 0, beta 0: C cleared, nothing packed", 2, 16, 12, 8, 16, 12, 8, 0, 0, false, 0,
       {"scale 0"}},
      {"alpha 0, beta 3: C scaled once", 2, 16, 12, 8, 16, 12, 8, 0, 3, false, 0, {"scale 3"}},
      {"below the minimum K: the unpacked kernel with beta", 2, 16, 12, 3, 16, 12, 8, 1, 0, false,
       0, {"nopack beta 0"}},
      {"no buffer: the unpacked kernel", 2, 16, 12, 8, 16, 12, 8, 1, 0, true, 0,
       {"size 100 107", "alloc 100", "nopack beta 0"}},
      {"strategy 8: A given, one K block, B packed per N block", 8, 16, 14, 6, 16, 12, 8, 1, 0,
       false, 0,
       {"size 104 107", "alloc 104", "packB 6x12", "kernel 16x12x8 alpha null beta 0 mode 2",
        "packB 6x2", "kernel 16x2x8 alpha null beta 0 mode 2"}},
      {"unknown strategy", 5, 16, 12, 8, 16, 12, 8, 1, 2, false, 1, {}},
      {"m 0", 2, 0, 12, 8, 16, 12, 8, 1, 2, false, 0, {}},
  };
  for (const driver_case& dc : cases) {
    g_log.clear();
    slots::refuse = dc.refuse;
    skobj o = fixture(dc.mb, dc.nb, dc.kb);
    const int64_t m = dc.m, n = dc.n, k = dc.k, ld = 64;
    static float x[64 * 64];
    const int32_t rc = sgemm_blocked<beta_standin, nopack_standin, strategy_standin>(
        "N", "N", &m, &n, &k, &dc.alpha, x, &ld, x, &ld, &dc.beta, x, &ld, dc.strategy, &o);
    EXPECT_EQ(rc, dc.result) << dc.name;
    EXPECT_EQ(join(g_log), join(dc.calls)) << dc.name;
  }
  slots::refuse = false;
}

TEST(SgemmParams, PackBOnlyAboveTheLimit) {
  struct pc { int64_t n, k, nb, kb, limit_bytes; int32_t strategy; };
  const pc cases[] = {
      {1000, 1000, 1000, 256, 524288, 2}, {100, 1000, 100, 256, 524288, 4},
      {1000, 1000, 1000, 256, 4194304, 4}, {5000, 1000, 5000, 256, 4194304, 2},
      {128, 1024, 128, 256, 524288, 4},  // exactly 512 KiB: not above
  };
  for (const pc& c : cases) {
    skobj o;
    l3_kobj_clear(&o);
    o.nb = c.nb, o.kb = c.kb;
    const int64_t m = 10;
    const float one = 1.0f;
    float x[1] = {};
    const int32_t s = c.limit_bytes == 524288
                          ? sgemm_params<524288>("N", "N", &m, &c.n, &c.k, &one, x, &m, x, &m, &one, x, &m, &o)
                          : sgemm_params<4194304>("N", "N", &m, &c.n, &c.k, &one, x, &m, x, &m, &one, x, &m, &o);
    EXPECT_EQ(s, c.strategy) << c.n << " " << c.k << " limit " << c.limit_bytes;
  }
}

#undef QVN_CPU_TARGET

}  // namespace test_sgemm_road
