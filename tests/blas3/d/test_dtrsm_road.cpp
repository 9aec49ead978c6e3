// DTRSM of the avx, mc3 and mc targets above the leaf drivers: the recursive
// level solvers and the variants that prepare them.
//
// Recording stand-ins show the calls each shape makes (leaves, blocked
// updates, buffer requests, level tables), read as tables. Then the variant
// and solver templates run end to end with each target's real kernel
// object, beta routine, allocator and blocked DGEMM driver, a plain
// substitution loop standing in for the leaf drivers, in all sixteen
// side/uplo/transa/diag cases against a long-double residual.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrxm_road_trsm.h"
#include "blas3/d/test_dtrsm_util.h"
#include "blas3/framework/l3_kobj.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/targets.h"

namespace test_dtrsm_road {

namespace {

// ---- the recording world ------------------------------------------------------------------
std::vector<std::string> g_log;
struct region {
  const char* name;
  const void* base;
  size_t bytes;
};
std::vector<region> g_regions;

std::string where(const void* p) {
  if (p == nullptr) return "null";
  for (const region& r : g_regions) {
    const auto* b = static_cast<const unsigned char*>(r.base);
    const auto* q = static_cast<const unsigned char*>(p);
    if (q >= b && q < b + r.bytes) return std::string(r.name) + "+" + std::to_string((q - b) / 8);
  }
  return "?";
}
std::string I(const int64_t* p) { return std::to_string(*p); }
std::string D(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Recursion callees: leaves and updates by offsets into A and B.
struct rec_rec {
  static void leaf(const char* what, const int64_t* m, const int64_t* n, const double* alpha,
                   const double* a, double* b, int64_t level) {
    g_log.push_back(std::string(what) + " " + I(m) + " " + I(n) + " " + where(a) + " " + where(b) +
                    " " + std::to_string(level) + (*alpha == 1.0 ? "" : " alpha!"));
  }
  static void leaf_left(QVN_DTRSM_REC_ARGS) {
    (void)upper, (void)notrans, (void)tletter, (void)diag, (void)lda, (void)ldb, (void)last,
        (void)table, (void)obj;
    leaf("leafL", m, n, alpha, a, b, level);
  }
  static void leaf_right(QVN_DTRSM_REC_ARGS) {
    (void)upper, (void)notrans, (void)tletter, (void)diag, (void)lda, (void)ldb, (void)last,
        (void)table, (void)obj;
    leaf("leafR", m, n, alpha, a, b, level);
  }
  static int32_t gemm(QVN_DGEMM_ARGS, int32_t strategy, qvn::l3_kobj<double>* obj) {
    const bool cleared = obj->mb == 0 && obj->nb == 0 && obj->kb == 0;
    g_log.push_back(std::string("gemm ") + transa[0] + transb[0] + " " + I(m) + " " + I(n) + " " +
                    I(k) + " " + where(a) + " " + I(lda) + " " + where(b) + " " + I(ldb) + " " +
                    where(c) + " " + I(ldc) + " s" + std::to_string(strategy) +
                    (*alpha == -1.0 && *beta == 1.0 && cleared ? "" : " wrong-scalars"));
    return 0;
  }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    obj->mb = mb, obj->nb = nb, obj->kb = kb;
  }
};

struct rec_case {
  const char* name;
  char side, uplo, trans;
  int64_t m, n;
  qvn::dtrsm_level t0, t1;
  int64_t level;
  std::vector<std::string> want;
};

TEST(DtrsmRecursion, CallsReadAsTables) {
  // lda = ldb = 8 throughout, so A+r+8c is A(r, c) and B+r+8c is B(r, c).
  const std::vector<rec_case> cases = {
      {"left U N: bottom-up, full blocks at the bottom, two panels",
       'L', 'U', 'N', 7, 5, {3, 4, 0, nullptr, nullptr, 0}, {3, 4, 0, nullptr, nullptr, 0}, 1,
       {"leafL 3 4 A+36 B+4 1", "gemm NN 4 4 3 A+32 8 B+4 8 B+0 8 s4", "leafL 3 4 A+9 B+1 1",
        "gemm NN 1 4 3 A+8 8 B+1 8 B+0 8 s4", "leafL 1 4 A+0 B+0 1",
        "leafL 3 1 A+36 B+36 1", "gemm NN 4 1 3 A+32 8 B+36 8 B+32 8 s4", "leafL 3 1 A+9 B+33 1",
        "gemm NN 1 1 3 A+8 8 B+33 8 B+32 8 s4", "leafL 1 1 A+0 B+32 1"}},
      {"left U C: top-down, the update names the transposition C",
       'L', 'U', 'C', 5, 2, {2, 8, 1, nullptr, nullptr, 0}, {2, 8, 1, nullptr, nullptr, 0}, 0,
       {"leafL 2 2 A+0 B+0 1", "gemm CN 3 2 2 A+16 8 B+0 8 B+2 8 s4", "leafL 2 2 A+18 B+2 1",
        "gemm CN 1 2 2 A+34 8 B+2 8 B+4 8 s4", "leafL 1 2 A+36 B+4 1"}},
      {"left L T: bottom-up, two levels, the short block on top",
       'L', 'L', 'T', 6, 1, {4, 8, 1, nullptr, nullptr, 0}, {2, 8, 1, nullptr, nullptr, 0}, 0,
       {"leafL 2 1 A+36 B+4 1", "gemm TN 2 1 2 A+20 8 B+4 8 B+2 8 s4", "leafL 2 1 A+18 B+2 1",
        "gemm TN 2 1 4 A+2 8 B+2 8 B+0 8 s4", "leafL 2 1 A+0 B+0 1"}},
      {"right L C: left-to-right, all rows at level 0, row blocks of 2 below",
       'R', 'L', 'C', 3, 6, {-1, 4, 0, nullptr, nullptr, 0}, {2, 2, 0, nullptr, nullptr, 0}, 0,
       {"leafR 2 2 A+0 B+0 1", "gemm NC 2 2 2 B+0 8 A+2 8 B+16 8 s4", "leafR 1 2 A+0 B+2 1",
        "gemm NC 1 2 2 B+2 8 A+2 8 B+18 8 s4", "leafR 2 2 A+18 B+16 1", "leafR 1 2 A+18 B+18 1",
        "gemm NC 3 2 4 B+0 8 A+4 8 B+32 8 s4", "leafR 2 2 A+36 B+32 1", "leafR 1 2 A+36 B+34 1"}},
      {"right U T: right-to-left, the short block at the left",
       'R', 'U', 'T', 2, 5, {-1, 2, 0, nullptr, nullptr, 0}, {-1, 2, 0, nullptr, nullptr, 0}, 1,
       {"leafR 2 2 A+27 B+24 1", "gemm NT 2 3 2 B+24 8 A+24 8 B+0 8 s4", "leafR 2 2 A+9 B+8 1",
        "gemm NT 2 1 2 B+8 8 A+8 8 B+0 8 s4", "leafR 2 1 A+0 B+0 1"}},
      {"right U N: left-to-right",
       'R', 'U', 'N', 1, 3, {-1, 2, 1, nullptr, nullptr, 0}, {-1, 2, 1, nullptr, nullptr, 0}, 1,
       {"leafR 1 2 A+0 B+0 1", "gemm NN 1 1 2 B+0 8 A+16 8 B+16 8 s4", "leafR 1 1 A+18 B+16 1"}},
      {"right L N: right-to-left, each row block updated after its solve",
       'R', 'L', 'N', 3, 4, {2, 2, 1, nullptr, nullptr, 0}, {2, 2, 1, nullptr, nullptr, 0}, 1,
       {"leafR 2 2 A+18 B+16 1", "gemm NN 2 2 2 B+16 8 A+2 8 B+0 8 s4", "leafR 1 2 A+18 B+18 1",
        "gemm NN 1 2 2 B+18 8 A+2 8 B+2 8 s4", "leafR 2 2 A+0 B+0 1", "leafR 1 2 A+0 B+2 1"}},
  };
  static double a[64], b[64];
  g_regions = {{"A", a, sizeof a}, {"B", b, sizeof b}};
  const int64_t ld = 8, last = 1;
  for (const rec_case& c : cases) {
    qvn::dtrsm_level table[2] = {c.t0, c.t1};
    qvn::l3_kobj<double> obj{};
    obj.strategy = 4;
    obj.mb = 7;
    const char up = c.uplo == 'U', nt = c.trans == 'N', tl = c.trans == 'T';
    const double one = 1.0;
    g_log.clear();
    if (c.side == 'L')
      qvn::dtrsm_recursive_left<rec_rec>(&up, &nt, &tl, "N", &c.m, &c.n, &one, a, &ld, b, &ld,
                                         c.level, &last, table, &obj);
    else
      qvn::dtrsm_recursive_right<rec_rec>(&up, &nt, &tl, "N", &c.m, &c.n, &one, a, &ld, b, &ld,
                                          c.level, &last, table, &obj);
    EXPECT_EQ(g_log, c.want) << c.name;
  }
  // Empty problems make no call.
  qvn::dtrsm_level table[2] = {{2, 2, 0, nullptr, nullptr, 0}, {2, 2, 0, nullptr, nullptr, 0}};
  qvn::l3_kobj<double> obj{};
  const char one_b = 1;
  const double one = 1.0;
  for (const int64_t mn : {int64_t{0}, int64_t{-1}}) {
    const int64_t three = 3;
    g_log.clear();
    qvn::dtrsm_recursive_left<rec_rec>(&one_b, &one_b, &one_b, "N", &mn, &three, &one, a, &ld, b,
                                       &ld, 0, &last, table, &obj);
    qvn::dtrsm_recursive_right<rec_rec>(&one_b, &one_b, &one_b, "N", &three, &mn, &one, a, &ld,
                                        b, &ld, 0, &last, table, &obj);
    EXPECT_TRUE(g_log.empty());
  }
}

// ---- the variants with recording callees --------------------------------------------------
alignas(4096) unsigned char g_buf1[8 * 1024 * 1024 + 8192];
alignas(4096) unsigned char g_buf2[8192];
int g_fail_from = 1 << 30;  // the allocation number from which requests fail
int g_allocs = 0;
bool g_sse41 = true;
qvn::dtrsm_level g_seen[2];
int64_t g_seen_start = -1;
int32_t g_seen_strategy = -1;

template <qvn::dtrsm_road_kind K>
struct var_rec {
  static constexpr qvn::dtrsm_road_kind kind = K;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    g_log.push_back("beta " + I(m) + " " + I(n) + " " + D(*alpha) + " " + where(b) + " " + I(ldb));
  }
  static void unblocked(QVN_DTRXM11_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)a, (void)lda, (void)ldb;
    g_log.push_back(std::string("unblocked ") + side[0] + " " + I(m) + " " + I(n) + " " +
                    D(*alpha) + " " + where(b));
  }
  static void rec(const char* what, QVN_DTRSM_REC_ARGS) {
    (void)a, (void)lda, (void)ldb, (void)diag;
    g_seen[0] = table[0];
    g_seen[1] = table[1];
    g_seen_start = level;
    g_seen_strategy = obj->strategy;
    g_log.push_back(std::string(what) + " " + char('0' + *upper) + char('0' + *notrans) +
                    char('0' + *tletter) + " " + I(m) + " " + I(n) + " " + D(*alpha) + " " +
                    where(b) + " last " + I(last));
  }
  static void rec_left(QVN_DTRSM_REC_ARGS) { rec("recL", QVN_DTRSM_REC_FWD); }
  static void rec_right(QVN_DTRSM_REC_ARGS) { rec("recR", QVN_DTRSM_REC_FWD); }
  static int32_t clip(int32_t req, int32_t code, const int64_t* mb, const int64_t* nb,
                      const int64_t* kb, qvn::l3_kobj<double>*) {
    g_log.push_back("clip " + std::to_string(req) + " " + std::to_string(code) + " " + I(mb) +
                    " " + I(nb) + " " + I(kb));
    return 0;
  }
  static int32_t work(int32_t req, void** buffer, qvn::l3_kobj<double>* obj) {
    g_log.push_back("work " + std::to_string(req));
    *buffer = ++g_allocs >= g_fail_from ? nullptr : g_buf1;
    obj->a_pack = reinterpret_cast<double*>(g_buf1 + 4096);
    obj->b_pack = reinterpret_cast<double*>(g_buf1 + 65536);
    return 0;
  }
  static void kobj_clear(qvn::l3_kobj<double>* obj) {
    g_log.push_back("clear");
    *obj = qvn::l3_kobj<double>{};
  }
  static void kobj_init(qvn::l3_kobj<double>* obj) {
    g_log.push_back("init");
    obj->block_clip = clip;
    obj->work_alloc = work;
  }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    g_log.push_back("blocks " + std::to_string(mb) + " " + std::to_string(nb) + " " +
                    std::to_string(kb));
    obj->mb = mb, obj->nb = nb, obj->kb = kb;
  }
  static void* alloc(uint64_t bytes, int32_t align) {
    g_log.push_back("alloc " + std::to_string(bytes) + " " + std::to_string(align));
    if (++g_allocs >= g_fail_from) return nullptr;
    return bytes == 8448 ? static_cast<void*>(g_buf2) : static_cast<void*>(g_buf1);
  }
  static void free(void* p) { g_log.push_back("free " + where(p)); }
  static void free_call(void* p) { g_log.push_back("free_call " + where(p)); }
  static int32_t alloc_failed(const void* p, const char* who) {
    g_log.push_back(std::string("null? ") + who);
    return p == nullptr;
  }
  static int32_t sse41_allowed() { return g_sse41; }
};

using avx_rec = var_rec<qvn::dtrsm_road_kind::avx>;
using mc3_rec = var_rec<qvn::dtrsm_road_kind::mc3>;
using mc_rec = var_rec<qvn::dtrsm_road_kind::mc>;

struct var_call {
  char side, uplo, trans;
  int64_t m, n;
  double alpha;
};

static double g_b[64];
template <class V>
std::vector<std::string> run_variant(const var_call& c) {
  static double a[4];
  g_regions = {{"A", a, sizeof a}, {"B", g_b, sizeof g_b}, {"BUF", g_buf1, sizeof g_buf1},
               {"SMALL", g_buf2, sizeof g_buf2}};
  g_log.clear();
  g_allocs = 0;
  g_seen_start = -1;
  const int64_t lda = 1, ldb = 1;
  const char side[2] = {c.side, 0}, uplo[2] = {c.uplo, 0}, trans[2] = {c.trans, 0};
  qvn::dtrsm_road<V>(side, uplo, trans, "N", &c.m, &c.n, &c.alpha, a, &lda, g_b, &ldb, 1, 1, 1,
                     1);
  return g_log;
}

TEST(DtrsmVariants, CallSequences) {
  struct seq {
    const char* name;
    std::vector<std::string> (*run)(const var_call&);
    var_call call;
    int fail_from;
    std::vector<std::string> want;
  };
  const double nan = std::nan("");
  const std::vector<seq> cases = {
      {"avx: buffer, object, scaling, solver, free", run_variant<avx_rec>, {'L', 'u', 'n', 255, 3, 2.0}, 1 << 30,
       {"alloc 557056 128", "null? DTRSM", "clear", "init", "beta 255 3 2 B+0 1",
        "recL 110 255 3 1 B+0 last 1", "free BUF+0"}},
      {"avx: alpha 1 skips the scaling; transa C", run_variant<avx_rec>, {'r', 'L', 'c', 100, 1000, 1.0}, 1 << 30,
       {"alloc 55296 128", "null? DTRSM", "clear", "init", "recR 000 100 1000 1 B+0 last 1",
        "free BUF+0"}},
      {"avx: no buffer, the unchanged call goes to the unblocked solver", run_variant<avx_rec>,
       {'L', 'U', 'T', 300, 2, 3.0}, 1, {"alloc 221184 128", "null? DTRSM", "unblocked L 300 2 3 B+0"}},
      {"avx: alpha 0 zeroes B and nothing else", run_variant<avx_rec>, {'L', 'U', 'N', 300, 2, -0.0}, 1 << 30,
       {"beta 300 2 -0 B+0 1"}},
      {"mc3: the buffer comes from the object's slots", run_variant<mc3_rec>, {'L', 'U', 't', 50, 2, nan}, 1 << 30,
       {"clear", "init", "blocks 512 1000 256", "clip 100 108 512 1000 256", "work 100",
        "null? DTRSM", "beta 50 2 nan B+0 1", "recL 101 50 2 1 B+0 last 1", "free_call BUF+0"}},
      {"mc3: no buffer", run_variant<mc3_rec>, {'R', 'U', 'N', 5, 50, 2.0}, 1,
       {"clear", "init", "blocks 512 1000 256", "clip 100 108 512 1000 256", "work 100",
        "null? DTRSM", "unblocked R 5 50 2 B+0"}},
      {"mc: two buffers, the small one given back first", run_variant<mc_rec>, {'L', 'L', 'N', 40, 2, 1.0}, 1 << 30,
       {"clear", "init", "alloc 8448 128", "null? DTRSM", "alloc 8000000 128", "null? DTRSM",
        "recL 010 40 2 1 B+0 last 1", "free SMALL+0", "free BUF+0"}},
      {"mc: the large buffer missing, the small one goes back", run_variant<mc_rec>,
       {'R', 'L', 'N', 4, 40, 2.0}, 2,
       {"clear", "init", "alloc 8448 128", "null? DTRSM", "alloc 8000000 128", "null? DTRSM",
        "free SMALL+0", "unblocked R 4 40 2 B+0"}},
      {"mc: no buffer at all", run_variant<mc_rec>, {'R', 'L', 'N', 4, 40, 2.0}, 1,
       {"clear", "init", "alloc 8448 128", "null? DTRSM", "unblocked R 4 40 2 B+0"}},
  };
  for (const seq& s : cases) {
    g_fail_from = s.fail_from;
    EXPECT_EQ(s.run(s.call), s.want) << s.name;
  }
  g_fail_from = 1 << 30;
  // Empty problems touch nothing.
  for (const var_call c : {var_call{'L', 'U', 'N', 0, 3, 0.0}, var_call{'R', 'U', 'N', 3, 0, 2.0},
                           var_call{'L', 'U', 'N', -1, 3, 2.0}}) {
    EXPECT_TRUE(run_variant<avx_rec>(c).empty());
    EXPECT_TRUE(run_variant<mc3_rec>(c).empty());
    EXPECT_TRUE(run_variant<mc_rec>(c).empty());
  }
}

TEST(DtrsmVariants, LevelTablesAndStartLevels) {
  struct tab {
    const char* who;
    std::vector<std::string> (*run)(const var_call&);
    char side, trans;
    int64_t m, n;
    bool sse41;
    int64_t r0, c0, r1, c1, start;
    int64_t bytes;  // avx buffer, else 0
  };
  const tab cases[] = {
      {"avx", run_variant<avx_rec>, 'L', 'N', 255, 1, true, 256, 512, 256, 512, 0, 557056},
      {"avx", run_variant<avx_rec>, 'L', 'T', 256, 1, true, 128, 512, 128, 512, 0, 221184},
      {"avx", run_variant<avx_rec>, 'L', 'N', 4095, 1, true, 128, 512, 128, 512, 0, 221184},
      {"avx", run_variant<avx_rec>, 'L', 'N', 4096, 1, true, 512, 512, 128, 512, 0, 221184},
      {"avx", run_variant<avx_rec>, 'R', 'N', 1, 255, true, 512, 256, 512, 256, 0, 557056},
      {"avx", run_variant<avx_rec>, 'R', 'N', 1, 256, true, 512, 128, 512, 128, 0, 221184},
      {"avx", run_variant<avx_rec>, 'R', 'T', 100, 1000, true, 512, 128, 512, 32, 0, 55296},
      {"avx", run_variant<avx_rec>, 'R', 'N', 199, 3000, true, 512, 128, 512, 32, 0, 55296},
      {"avx", run_variant<avx_rec>, 'R', 'N', 200, 3000, true, 512, 512, 512, 128, 0, 221184},
      {"avx", run_variant<avx_rec>, 'R', 'N', 1, 4096, true, 512, 512, 512, 128, 0, 221184},
      {"mc3", run_variant<mc3_rec>, 'L', 'N', 50, 1, true, 128, 1000, 32, 1000, 1, 0},
      {"mc3", run_variant<mc3_rec>, 'L', 'N', 20, 1, true, 128, 1000, 32, 1000, 0, 0},
      {"mc3", run_variant<mc3_rec>, 'L', 'N', 128, 1, true, 128, 1000, 32, 1000, 0, 0},
      {"mc3", run_variant<mc3_rec>, 'R', 'N', 1, 32, true, 512, 128, 512, 32, 0, 0},
      {"mc3", run_variant<mc3_rec>, 'R', 'N', 1, 33, true, 512, 128, 512, 32, 1, 0},
      {"mc3", run_variant<mc3_rec>, 'R', 'T', 1, 128, true, 512, 128, 512, 32, 1, 0},
      {"mc3", run_variant<mc3_rec>, 'R', 'N', 1, 1999, true, 512, 128, 512, 32, 0, 0},
      {"mc3", run_variant<mc3_rec>, 'R', 'N', 1, 2000, true, 512, 256, 512, 32, 0, 0},
      {"mc", run_variant<mc_rec>, 'L', 'N', 499, 1, true, 128, 512, 32, 512, 0, 0},
      {"mc", run_variant<mc_rec>, 'L', 'T', 500, 1, true, 128, 1000, 32, 1000, 0, 0},
      {"mc", run_variant<mc_rec>, 'R', 'N', 1, 1999, true, 1000, 128, 1000, 32, 0, 0},
      {"mc", run_variant<mc_rec>, 'R', 'N', 1, 2000, false, 512, 256, 512, 32, 0, 0},
      {"mc", run_variant<mc_rec>, 'R', 'T', 1, 100, false, 512, 128, 512, 32, 1, 0},
  };
  for (const tab& t : cases) {
    g_sse41 = t.sse41;
    const std::vector<std::string> log = t.run({t.side, 'U', t.trans, t.m, t.n, 1.0});
    const std::string what = std::string(t.who) + " " + t.side + t.trans + " m " +
                             std::to_string(t.m) + " n " + std::to_string(t.n);
    EXPECT_EQ(g_seen_start, t.start) << what;
    const int64_t view = t.side == 'L' ? t.trans != 'N' : t.trans == 'N';
    const int64_t stride = t.side == 'R' && t.who[0] == 'm' ? 1024 : 0;
    const bool mc_like = t.who[0] == 'm';
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(g_seen[i].row_block, i ? t.r1 : t.r0) << what << " record " << i;
      EXPECT_EQ(g_seen[i].col_block, i ? t.c1 : t.c0) << what << " record " << i;
      EXPECT_EQ(g_seen[i].trans_view, view) << what;
      EXPECT_EQ(g_seen[i].panel_stride, stride) << what;
      EXPECT_EQ(g_seen[i].tri_area, g_seen[0].tri_area) << what;
      EXPECT_EQ(g_seen[i].panel_area, g_seen[0].panel_area) << what;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(g_seen[i].tri_area) % 4096, 0u) << what;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(g_seen[i].panel_area) % 4096, 0u) << what;
    }
    EXPECT_EQ(g_seen_strategy, mc_like ? 4 : 0) << what;
    if (t.bytes) {
      EXPECT_EQ(log.front(), "alloc " + std::to_string(t.bytes) + " 128") << what;
      // The panel area lies behind the packed triangle and leaves 1024 bytes
      // per row of the last triangle block inside the buffer.
      const int64_t tb = t.side == 'L' ? t.r1 : t.c1;
      const auto* tri = reinterpret_cast<const unsigned char*>(g_seen[0].tri_area);
      const auto* panel = reinterpret_cast<const unsigned char*>(g_seen[0].panel_area);
      EXPECT_GE(panel - tri, 8 * tb * ((tb / 2 + 2 + 7) / 8 * 8)) << what;
      EXPECT_LE(panel + 1024 * tb, g_buf1 + t.bytes) << what;
    }
  }
  g_sse41 = true;
}

// ---- end to end with each target's real DGEMM pieces --------------------------------------
// Solves op(A)*X = B (left) or X*op(A) = B (right) by plain substitution.
void plain_solve(bool left, bool up, bool nt, bool unit, int64_t m, int64_t n, const double* a,
                 int64_t lda, double* b, int64_t ldb) {
  auto opa = [&](int64_t i, int64_t k) { return nt ? a[i + k * lda] : a[k + i * lda]; };
  const bool op_upper = up == nt;
  if (left) {
    for (int64_t j = 0; j < n; ++j) {
      double* x = b + j * ldb;
      for (int64_t t = 0; t < m; ++t) {
        const int64_t i = op_upper ? m - 1 - t : t;
        double s = x[i];
        if (op_upper)
          for (int64_t k = i + 1; k < m; ++k) s -= opa(i, k) * x[k];
        else
          for (int64_t k = 0; k < i; ++k) s -= opa(i, k) * x[k];
        x[i] = unit ? s : s / opa(i, i);
      }
    }
  } else {
    // x*op(A) = row: column j of the result depends on the others through op(A)(k, j).
    for (int64_t r = 0; r < m; ++r) {
      for (int64_t t = 0; t < n; ++t) {
        const int64_t j = op_upper ? t : n - 1 - t;
        double s = b[r + j * ldb];
        if (op_upper)
          for (int64_t k = 0; k < j; ++k) s -= b[r + k * ldb] * opa(k, j);
        else
          for (int64_t k = j + 1; k < n; ++k) s -= b[r + k * ldb] * opa(k, j);
        b[r + j * ldb] = unit ? s : s / opa(j, j);
      }
    }
  }
}

int g_leaf_faults = 0;
int g_unblocked_calls = 0;

struct leaf_plain {
  static void check(bool left, const int64_t* m, const int64_t* n, int64_t level,
                    const int64_t* last, const qvn::dtrsm_level* table) {
    const int64_t order = left ? *m : *n;
    const int64_t bound = left ? table[*last].row_block : table[*last].col_block;
    if (level != *last || order > bound || table[*last].tri_area == nullptr ||
        table[*last].panel_area == nullptr)
      ++g_leaf_faults;
  }
  static void leaf_left(QVN_DTRSM_REC_ARGS) {
    (void)tletter, (void)alpha, (void)obj;
    check(true, m, n, level, last, table);
    plain_solve(true, *upper, *notrans, (*diag & 0xDF) == 'U', *m, *n, a, *lda, b, *ldb);
  }
  static void leaf_right(QVN_DTRSM_REC_ARGS) {
    (void)tletter, (void)alpha, (void)obj;
    check(false, m, n, level, last, table);
    plain_solve(false, *upper, *notrans, (*diag & 0xDF) == 'U', *m, *n, a, *lda, b, *ldb);
  }
};

void unblocked_plain(QVN_DTRXM11_ARGS) {
  ++g_unblocked_calls;
  const int64_t mm = *m, nn = *n, ld = *ldb;
  for (int64_t j = 0; j < nn; ++j)
    for (int64_t i = 0; i < mm; ++i) b[i + j * ld] *= *alpha;
  plain_solve((*side & 0xDF) == 'L', (*uplo & 0xDF) == 'U', (*transa & 0xDF) == 'N',
              (*diag & 0xDF) == 'U', mm, nn, a, *lda, b, ld);
}

template <class Leaf, int32_t (*Gemm)(QVN_DGEMM_ARGS, int32_t, qvn::l3_kobj<double>*)>
struct rec_real {
  static constexpr auto leaf_left = Leaf::leaf_left;
  static constexpr auto leaf_right = Leaf::leaf_right;
  static int32_t gemm(QVN_DGEMM_ARGS, int32_t strategy, qvn::l3_kobj<double>* obj) {
    return Gemm(QVN_DGEMM_FWD, strategy, obj);
  }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    qvn::l3_kobj_set_blocks<double>(mb, nb, kb, obj);
  }
};

template <qvn::dtrsm_road_kind K, class R, qvn::dgemm_beta_sig* Beta,
          int32_t (*Clear)(qvn::l3_kobj<double>*), void (*Init)(qvn::l3_kobj<double>*),
          qvn::dtrxm11_sig* Unblocked = unblocked_plain>
struct var_real {
  static constexpr qvn::dtrsm_road_kind kind = K;
  static void beta(const int64_t* m, const int64_t* n, const double* al, double* b,
                   const int64_t* ldb) {
    Beta(m, n, al, b, ldb);
  }
  static void unblocked(QVN_DTRXM11_ARGS) { Unblocked(QVN_DTRXM11_FWD); }
  static void rec_left(QVN_DTRSM_REC_ARGS) { qvn::dtrsm_recursive_left<R>(QVN_DTRSM_REC_FWD); }
  static void rec_right(QVN_DTRSM_REC_ARGS) { qvn::dtrsm_recursive_right<R>(QVN_DTRSM_REC_FWD); }
  static void kobj_clear(qvn::l3_kobj<double>* obj) { Clear(obj); }
  static void kobj_init(qvn::l3_kobj<double>* obj) { Init(obj); }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    qvn::l3_kobj_set_blocks<double>(mb, nb, kb, obj);
  }
  static void* alloc(uint64_t bytes, int32_t align) { return qvn::mem_buffer_alloc(bytes, align); }
  static void free(void* p) { qvn::mem_buffer_free(p); }
  static void free_call(void* p) { qvn::mem_buffer_free_call(p); }
  static int32_t alloc_failed(const void* p, const char*) { return p == nullptr; }
  static int32_t sse41_allowed() { return qvn::cpu_sse41_path_allowed(); }
};

int32_t clear_plain(qvn::l3_kobj<double>* obj) { return qvn::l3_kobj_clear<double>(obj); }

using avx_real = var_real<qvn::dtrsm_road_kind::avx,
                          rec_real<leaf_plain, qvn::avx::dgemm_blocked_avx>,
                          qvn::avx::dgemm_beta_avx, qvn::avx::l3_kobj_clear_avx,
                          qvn::avx::dl3_kobj_init_avx>;
using mc3_real = var_real<qvn::dtrsm_road_kind::mc3,
                          rec_real<leaf_plain, qvn::mc3::dgemm_blocked_mc3>,
                          qvn::mc3::dgemm_beta_mc3, clear_plain, qvn::mc3::dl3_kobj_init_mc3>;
using mc_real = var_real<qvn::dtrsm_road_kind::mc,
                         rec_real<leaf_plain, qvn::mc::dgemm_blocked_mc>,
                         qvn::mc::dgemm_beta_mc, clear_plain, qvn::mc::dl3_kobj_init_mc>;

template <class V>
void solve_all_cases(const char* who, int64_t ml, int64_t nl, int64_t mr, int64_t nr) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int c = 0; c < 16; ++c) {
    const bool left = c & 1, up = c & 2, nt = c & 4, unit = c & 8;
    const int64_t m = left ? ml : mr, n = left ? nl : nr, order = left ? m : n;
    const int64_t lda = order + 3, ldb = m + 5;
    std::vector<double> a(static_cast<size_t>(lda * order)), b(static_cast<size_t>(ldb * n));
    for (int64_t j = 0; j < order; ++j)
      for (int64_t i = 0; i < order; ++i)
        a[i + j * lda] = i == j   ? (unit ? std::nan("") : (u(rng) < 0 ? -1.5 : 1.5) + 0.5 * u(rng))
                         : (up ? i > j : i < j) ? std::nan("")  // never read
                                                : u(rng) / std::sqrt(double(order));
    for (double& v : b) v = u(rng);
    const std::vector<double> b0 = b;
    const double alpha = 1.25;
    const char side[2] = {left ? 'L' : 'r', 0}, uplo[2] = {up ? 'u' : 'L', 0},
               trans[2] = {nt ? 'N' : (c & 8 ? 'C' : 't'), 0}, diag[2] = {unit ? 'U' : 'n', 0};
    g_leaf_faults = 0;
    g_unblocked_calls = 0;
    qvn::dtrsm_road<V>(side, uplo, trans, diag, &m, &n, &alpha, a.data(), &lda, b.data(), &ldb,
                       1, 1, 1, 1);
    const std::string what = std::string(who) + " " + side + uplo + trans + diag + " m " +
                             std::to_string(m) + " n " + std::to_string(n);
    EXPECT_EQ(g_leaf_faults, 0) << what;
    EXPECT_EQ(g_unblocked_calls, 0) << what;
    EXPECT_LT(qvn_test::trsm_residual_ratio(left, up, nt, unit, m, n, a.data(), lda, b.data(),
                                              b0.data(), ldb, alpha),
              64 * 2.2e-16 * order)
        << what;
    // Rows below m stay as they were.
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = m; i < ldb; ++i) EXPECT_EQ(b[i + j * ldb], b0[i + j * ldb]) << what;
  }
}

TEST(DtrsmVariants, SolveWithEachTargetsDgemm) {
  // Shapes that cross the level blocks of each target: several panels or
  // row blocks, short blocks at the ends, two levels of recursion.
  if (qvn_test::can_run_case(qvn_test::target::avx, "target", "avx"))
    solve_all_cases<avx_real>("avx", 300, 530, 70, 600);
  if (qvn_test::can_run_case(qvn_test::target::mc3, "target", "mc3"))
    solve_all_cases<mc3_real>("mc3", 150, 40, 30, 150);
  if (qvn_test::can_run_case(qvn_test::target::mc, "target", "mc"))
    solve_all_cases<mc_real>("mc", 100, 520, 20, 300);
}

// Without its work buffer each variant hands the caller's unchanged call to
// its target's unblocked solver: bitwise the result of calling that solver.
template <class V, qvn::dtrxm11_sig* Unblocked>
void without_buffer(const char* who, int fail_after) {
  const int64_t m = 37, n = 29, lda = 40, ldb = 41;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> a(lda * 40), b(ldb * n);
  for (double& v : a) v = u(rng);
  for (int64_t i = 0; i < 40; ++i) a[i + i * lda] = 2.0 + u(rng);
  for (double& v : b) v = u(rng);
  const double alpha = 0.75;
  for (const char* side : {"L", "R"}) {
    for (const char* tr : {"N", "T"}) {
      std::vector<double> got = b, want = b;
      qvn::mem_test_fail_after(fail_after);
      qvn::dtrsm_road<V>(side, "U", tr, "N", &m, &n, &alpha, a.data(), &lda, got.data(), &ldb, 1,
                         1, 1, 1);
      qvn::mem_test_fail_after(-1);
      Unblocked(side, "U", tr, "N", &m, &n, &alpha, a.data(), &lda, want.data(), &ldb);
      EXPECT_EQ(got, want) << who << " " << side << tr;
    }
  }
}

TEST(DtrsmVariants, WithoutBufferTheUnblockedSolverGetsTheCall) {
  using avx_unb = var_real<qvn::dtrsm_road_kind::avx,
                           rec_real<leaf_plain, qvn::avx::dgemm_blocked_avx>,
                           qvn::avx::dgemm_beta_avx, qvn::avx::l3_kobj_clear_avx,
                           qvn::avx::dl3_kobj_init_avx, qvn::avx::dtrsm_unblocked_avx>;
  using mc3_unb = var_real<qvn::dtrsm_road_kind::mc3,
                           rec_real<leaf_plain, qvn::mc3::dgemm_blocked_mc3>,
                           qvn::mc3::dgemm_beta_mc3, clear_plain, qvn::mc3::dl3_kobj_init_mc3,
                           qvn::mc3::dtrsm_unblocked_mc3>;
  using mc_unb = var_real<qvn::dtrsm_road_kind::mc, rec_real<leaf_plain, qvn::mc::dgemm_blocked_mc>,
                          qvn::mc::dgemm_beta_mc, clear_plain, qvn::mc::dl3_kobj_init_mc,
                          qvn::mc::dtrsm_unblocked_mc>;
  if (qvn_test::can_run_case(qvn_test::target::avx, "target", "avx"))
    without_buffer<avx_unb, qvn::avx::dtrsm_unblocked_avx>("avx", 0);
  if (qvn_test::can_run_case(qvn_test::target::mc3, "target", "mc3"))
    without_buffer<mc3_unb, qvn::mc3::dtrsm_unblocked_mc3>("mc3", 0);
  if (qvn_test::can_run_case(qvn_test::target::mc, "target", "mc")) {
    without_buffer<mc_unb, qvn::mc::dtrsm_unblocked_mc>("mc", 0);
    without_buffer<mc_unb, qvn::mc::dtrsm_unblocked_mc>("mc, the large buffer missing", 1);
  }
}

}  // namespace

}  // namespace test_dtrsm_road
