// The STRSM and STRMM variants of the avx and mc3 targets and the STRMM
// case switches, with recording stand-ins for the solvers, splitters and
// kernels: level tables, start levels, work buffer sizes and areas, where
// alpha is applied or handed on, the fallback without a work buffer, and
// which kernel each pair of flags reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "blas3/s/strxm_road.h"

namespace test_strxm_road {

namespace {

struct record {
  std::string what;
  float alpha = 0;        // alpha the callee saw
  float b00 = 0;          // B(0,0) when it was called
  int64_t start = -1, count = -1;
  std::vector<qvn::strsm_level> table;
  char upper = -1, notrans = -1, trans_t = -1;
  int32_t strategy = -1;
};
std::vector<record> g_calls;
uint64_t g_bytes = 0;
bool g_refuse = false;
std::vector<void*> g_live;

void rec(const char* what, const float* alpha, const float* b) {
  record r;
  r.what = what;
  r.alpha = *alpha;
  r.b00 = b[0];
  g_calls.push_back(r);
}
void rec_level(const char* what, QVN_STRMM_REC_PARAMS) {
  (void)diag, (void)m, (void)n, (void)a, (void)lda, (void)ldb;
  rec(what, alpha, b);
  record& r = g_calls.back();
  r.start = level;
  r.count = *count;
  r.table.assign(table, table + *count + 1);
  r.upper = *upper, r.notrans = *notrans, r.trans_t = *trans_t;
}

template <bool Avx>
struct stand_ins {
  static constexpr bool avx = Avx;
  static void beta(QVN_GEMM_BETA_PARAMS(float)) {
    for (int64_t j = 0; j < *n; ++j)
      for (int64_t i = 0; i < *m; ++i) c[i + j * *ldc] = *beta == 0 ? 0.0f : *beta * c[i + j * *ldc];
    record r;
    r.what = "beta";
    r.alpha = *beta;
    g_calls.push_back(r);
  }
  static void unblocked(const char*, const char*, const char*, const char*, const int64_t*,
                        const int64_t*, const float* alpha, const float*, const int64_t*, float* b,
                        const int64_t*) {
    rec("unblocked", alpha, b);
  }
  static void trsm_left(QVN_STRSM_REC_PARAMS) {
    rec_level("trsm_left", upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
              count, table);
    g_calls.back().strategy = obj->strategy;
  }
  static void trsm_right(QVN_STRSM_REC_PARAMS) {
    rec_level("trsm_right", upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
              count, table);
    g_calls.back().strategy = obj->strategy;
  }
  static void trmm_left(QVN_STRMM_REC_PARAMS) {
    rec_level("trmm_left", upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
              count, table);
  }
  static void trmm_right(QVN_STRMM_REC_PARAMS) {
    rec_level("trmm_right", upper, notrans, trans_t, diag, m, n, alpha, a, lda, b, ldb, level,
              count, table);
  }
#define QVN_SMALL(name)                                                                \
  static void name(QVN_STRMM_SMALL_PARAMS) {                                           \
    (void)diag, (void)m, (void)n, (void)a, (void)lda, (void)ldb;                       \
    rec(#name, alpha, b);                                                              \
  }
  QVN_SMALL(small_lower_t) QVN_SMALL(small_lower_n) QVN_SMALL(small_upper_t) QVN_SMALL(small_upper_n)
  QVN_SMALL(case_lower_t) QVN_SMALL(case_lower_n) QVN_SMALL(case_upper_t) QVN_SMALL(case_upper_n)
#undef QVN_SMALL
  static constexpr qvn::strxm_road::small_sig* trmm_small[2][2] = {
      {&small_lower_t, &small_lower_n}, {&small_upper_t, &small_upper_n}};
  static constexpr qvn::strxm_road::small_sig* trmm_case_left[2][2] = {
      {&case_lower_t, &case_lower_n}, {&case_upper_t, &case_upper_n}};
  static void prepare(qvn::l3_kobj<float>* obj) { *obj = qvn::l3_kobj<float>{}; }
  static void* alloc(uint64_t bytes, int32_t) {
    g_bytes = bytes;
    if (g_refuse) return nullptr;
    void* p = std::malloc(bytes);
    g_live.push_back(p);
    return p;
  }
  static void free(void* p) {
    for (auto& q : g_live)
      if (q == p) q = nullptr;
    std::free(p);
  }
  static int32_t alloc_failed(const void* p, const char*) { return p == nullptr; }
};
using avx_v = stand_ins<true>;
using mc3_v = stand_ins<false>;

struct problem {
  int64_t m, n;
  float alpha;
  std::vector<float> b;
  explicit problem(int64_t mm, int64_t nn, float al = 1.0f)
      : m(mm), n(nn), alpha(al), b(static_cast<size_t>(mm * nn), 3.0f) {}
};
template <class F>
void run(F f, const char* side, const char* uplo, const char* trans, problem& p) {
  g_calls.clear();
  g_bytes = 0;
  const float a = 1.0f;
  const int64_t lda = 1, ldb = p.m;
  f(side, uplo, trans, "N", &p.m, &p.n, &p.alpha, &a, &lda, p.b.data(), &ldb, 1, 1, 1, 1);
}

std::vector<int64_t> blocks(const record& r, bool rows) {
  std::vector<int64_t> v;
  for (const auto& l : r.table) v.push_back(rows ? l.blk_m : l.blk_n);
  return v;
}

TEST(StrxmRoad, AvxTrsmTablesAndBuffer) {
  struct row {
    const char* side;
    int64_t m, n;
    std::vector<int64_t> bm, bn;
    uint64_t bytes;
  };
  const row rows[] = {
      {"L", 511, 9, {512, 512}, {1024, 1024}, 512 * 512 + 4 * 264 * 512 + 16384},
      {"L", 512, 9, {256, 256}, {1024, 1024}, 512 * 256 + 4 * 136 * 256 + 16384},
      {"l", 8192, 9, {1024, 256}, {1024, 1024}, 512 * 256 + 4 * 136 * 256 + 16384},
      {"R", 9, 511, {1024, 1024}, {512, 512}, 512 * 512 + 4 * 264 * 512 + 16384},
      {"R", 9, 1000, {1024, 1024}, {256, 256}, 512 * 256 + 4 * 136 * 256 + 16384},
      {"R", 399, 5000, {1024, 1024}, {256, 64}, 59392},
      {"R", 400, 5000, {1024, 1024}, {1024, 256}, 512 * 256 + 4 * 136 * 256 + 16384},
      {"R", 400, 8192, {1024, 1024}, {1024, 256}, 512 * 256 + 4 * 136 * 256 + 16384},
  };
  for (const row& r : rows) {
    for (const char* t : {"N", "t"}) {
      problem p(r.m, r.n, 1.0f);
      run(qvn::strsm_road<avx_v>, r.side, "U", t, p);
      ASSERT_EQ(g_calls.size(), 1u) << r.side << r.m << " " << r.n;
      const record& c = g_calls[0];
      const bool left = (*r.side & 0xDF) == 'L', notrans = *t == 'N';
      EXPECT_EQ(c.what, left ? "trsm_left" : "trsm_right");
      EXPECT_EQ(blocks(c, true), r.bm) << r.m << " " << r.n;
      EXPECT_EQ(blocks(c, false), r.bn) << r.m << " " << r.n;
      EXPECT_EQ(c.start, 0);
      EXPECT_EQ(c.count, 1);
      EXPECT_EQ(c.strategy, 0);
      EXPECT_EQ(c.table[0].order, left ? !notrans : notrans);
      EXPECT_EQ(g_bytes, r.bytes) << r.m << " " << r.n;
      // Two 4096-aligned areas, the second after the first's 4*t*o bytes.
      const int64_t blk = left ? r.bm[1] : r.bn[1];
      const uintptr_t wa = reinterpret_cast<uintptr_t>(c.table[1].work_a),
                      wb = reinterpret_cast<uintptr_t>(c.table[1].work_b);
      EXPECT_EQ(wa % 4096, 0u);
      EXPECT_EQ(wb % 4096, 0u);
      EXPECT_GE(wb - wa, static_cast<uintptr_t>(qvn::strxm_road::trsm_avx_area_a(blk)));
      EXPECT_LT(wb - wa, static_cast<uintptr_t>(qvn::strxm_road::trsm_avx_area_a(blk)) + 4096);
      EXPECT_EQ(c.table[0].work_a, c.table[1].work_a);
    }
  }
}

TEST(StrxmRoad, Mc3TrsmTablesAndStartLevels) {
  struct row {
    const char* side;
    int64_t m, n;
    std::vector<int64_t> bm, bn;
    int64_t start;
  };
  const row rows[] = {
      {"L", 300, 5, {256, 64, 16}, {1000, 1000, 1000}, 0},
      {"L", 100, 5, {256, 64, 16}, {1000, 1000, 1000}, 1},
      {"L", 16, 5, {256, 64, 16}, {1000, 1000, 1000}, 2},
      {"L", 15, 5, {256, 64, 16}, {1000, 1000, 1000}, 0},
      {"R", 5, 1999, {-1, -1, -1}, {128, 64, 16}, 0},
      {"R", 5, 2000, {-1, -1, -1}, {256, 64, 16}, 0},
      {"R", 5, 100, {-1, -1, -1}, {128, 64, 16}, 1},
      {"R", 5, 16, {-1, -1, -1}, {128, 64, 16}, 0},
  };
  for (const row& r : rows) {
    problem p(r.m, r.n, 1.0f);
    run(qvn::strsm_road<mc3_v>, r.side, "L", "C", p);
    ASSERT_EQ(g_calls.size(), 1u);
    const record& c = g_calls[0];
    EXPECT_EQ(blocks(c, true), r.bm);
    EXPECT_EQ(blocks(c, false), r.bn);
    EXPECT_EQ(c.start, r.start) << r.side << " " << r.m << " " << r.n;
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.strategy, qvn::strategy_nkm_pack_a);
    EXPECT_EQ(g_bytes, 0u);  // no work buffer
    // "C": neither no-transpose nor the T letter.
    EXPECT_EQ(c.upper, 0);
    EXPECT_EQ(c.notrans, 0);
    EXPECT_EQ(c.trans_t, 0);
  }
}

// alpha: 0 clears B through the beta routine and calls nothing else; 1 is
// not applied; another value scales B once up front (STRSM, STRMM side L)
// or goes unapplied to the right-side callees of STRMM.
TEST(StrxmRoad, WhereAlphaGoes) {
  struct row {
    const char* name;
    void (*f)(QVN_STRXM_ARGS);
    const char* side;
    int64_t n;
    float alpha;
    std::vector<std::string> calls;
    float seen_alpha, seen_b;  // of the last call
  };
  const row rows[] = {
      {"strsm avx", qvn::strsm_road<avx_v>, "L", 5, 0.0f, {"beta"}, 0.0f, 0.0f},
      {"strsm avx", qvn::strsm_road<avx_v>, "R", 5, 1.0f, {"trsm_right"}, 1.0f, 3.0f},
      {"strsm avx", qvn::strsm_road<avx_v>, "L", 5, 2.0f, {"beta", "trsm_left"}, 1.0f, 6.0f},
      {"strsm mc3", qvn::strsm_road<mc3_v>, "R", 5, 2.0f, {"beta", "trsm_right"}, 1.0f, 6.0f},
      {"strmm mc3", qvn::strmm_road<mc3_v>, "R", 5, 0.0f, {"beta"}, 0.0f, 0.0f},
      {"strmm avx", qvn::strmm_road<avx_v>, "L", 5, 2.0f, {"beta", "trmm_left"}, 1.0f, 6.0f},
      {"strmm avx", qvn::strmm_road<avx_v>, "R", 8, 2.0f, {"small_upper_n"}, 2.0f, 3.0f},
      {"strmm avx", qvn::strmm_road<avx_v>, "R", 9, 2.0f, {"trmm_right"}, 2.0f, 3.0f},
      {"strmm mc3", qvn::strmm_road<mc3_v>, "R", 9, -1.0f, {"trmm_right"}, -1.0f, 3.0f},
  };
  for (const row& r : rows) {
    problem p(4, r.n, r.alpha);
    run(r.f, r.side, "U", "N", p);
    std::vector<std::string> got;
    for (const auto& c : g_calls) got.push_back(c.what);
    EXPECT_EQ(got, r.calls) << r.name << " " << r.side << " alpha " << r.alpha;
    if (g_calls.empty() || got != r.calls) continue;
    EXPECT_EQ(g_calls.back().alpha, r.seen_alpha) << r.name;
    if (g_calls.back().what != "beta") { EXPECT_EQ(g_calls.back().b00, r.seen_b) << r.name; }
  }
  // M or N not positive: nothing at all.
  problem e(0, 5, 0.0f);
  run(qvn::strsm_road<avx_v>, "L", "U", "N", e);
  EXPECT_TRUE(g_calls.empty());
}

TEST(StrxmRoad, AvxTrsmWithoutBufferSolvesUnscaled) {
  g_refuse = true;
  problem p(6, 6, 2.0f);
  run(qvn::strsm_road<avx_v>, "R", "L", "T", p);
  g_refuse = false;
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].what, "unblocked");
  EXPECT_EQ(g_calls[0].alpha, 2.0f);
  EXPECT_EQ(g_calls[0].b00, 3.0f);
  for (void* q : g_live) EXPECT_EQ(q, nullptr);  // every buffer given back
}

TEST(StrxmRoad, TrmmTablesAndSwitches) {
  problem l(100, 3, 1.0f);
  run(qvn::strmm_road<avx_v>, "L", "L", "T", l);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(blocks(g_calls[0], true), (std::vector<int64_t>{256, 64, 16}));
  EXPECT_EQ(g_calls[0].start, 1);
  EXPECT_EQ(g_calls[0].table[0].order, 1);
  problem r(3, 300, 1.0f);
  run(qvn::strmm_road<mc3_v>, "R", "L", "N", r);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(blocks(g_calls[0], false), (std::vector<int64_t>{256, 64, 16}));
  EXPECT_EQ(blocks(g_calls[0], true), (std::vector<int64_t>{-1, -1, -1}));
  EXPECT_EQ(g_calls[0].start, 0);
  EXPECT_EQ(g_calls[0].table[0].order, 1);

  struct sw {
    char upper, notrans;
    const char *left_kernel, *right_kernel;
  };
  const sw rows[] = {{1, 1, "case_upper_n", "small_upper_n"},
                     {1, 0, "case_upper_t", "small_upper_t"},
                     {0, 1, "case_lower_n", "small_lower_n"},
                     {0, 0, "case_lower_t", "small_lower_t"}};
  for (const sw& s : rows) {
    const char tt = 1;
    const int64_t m = 2, n = 2, ld = 2;
    const float alpha = 5.0f, a = 1.0f;
    float b[4] = {7, 7, 7, 7};
    g_calls.clear();
    qvn::strmm_leaf_left_switch<avx_v>(&s.upper, &s.notrans, &tt, "N", &m, &n, &alpha, &a, &ld,
                                       b, &ld);
    qvn::strmm_right_small_switch<mc3_v>(&s.upper, &s.notrans, &tt, "N", &m, &n, &alpha, &a, &ld,
                                         b, &ld);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].what, s.left_kernel);
    EXPECT_EQ(g_calls[0].alpha, 1.0f);  // the left switch always passes 1.0
    EXPECT_EQ(g_calls[1].what, s.right_kernel);
    EXPECT_EQ(g_calls[1].alpha, 5.0f);  // the right switch hands alpha on
  }
}

}  // namespace

}  // namespace test_strxm_road
