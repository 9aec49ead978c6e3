// The CTRMM levels of the def target and the reproducible mode (the
// variant, the blocked layer and the diagonal-block layer), first over
// recording stand-ins: the pieces, block orders, CGEMM letters and inner
// dimensions of the documented examples come out in order, the letters go
// down as received, and every (side, uplo, op, diag) over block edges gives
// alpha*op(A)*B. Then the real roads: ctrmm_def and ctrmm_cbwr equal, bit
// for bit, the same walk over their own CGEMM and the scalar references of
// their case kernels, are accurate against a long-double product, clear B
// for alpha zero without reading it and touch nothing for n = 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#ifndef QVN_CPU_TARGET
#define QVN_CPU_TARGET rec_test
#endif
#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrmm_layers_body.h"
#include "ctrmm_test_ref.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_ctrmm_variant {

namespace {

namespace L = qvn::rec_test::ctrmm_layers;
using ctrmm_ref::cx;

bool is(char c, char up) { return c == up || c == up + 32; }

// ---- an exact product in long double, for the stand-ins and the checks ----
// B := alpha*op(A)*B (left) or alpha*B*op(A) (right) over the m by n B;
// op letter N, C, anything else T; unit for any diag letter but N/n.
void trmm_exact(bool left, bool upper, char trans, bool nonunit, int64_t m, int64_t n,
                const float* alpha, const float* a, int64_t lda, float* b, int64_t ldb) {
  const int64_t t = left ? m : n;
  const int op = is(trans, 'N') ? 0 : is(trans, 'C') ? 2 : 1;
  auto opa = [&](int64_t r, int64_t c) -> std::pair<long double, long double> {
    const int64_t i = op == 0 ? r : c, j = op == 0 ? c : r;
    if (i == j && !nonunit) return {1.0L, 0.0L};
    if (upper ? i > j : i < j) return {0.0L, 0.0L};
    const float* p = a + 2 * (i + j * lda);
    return {p[0], op == 2 ? -p[1] : p[1]};
  };
  std::vector<long double> out(static_cast<size_t>(2 * m * n));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double sr = 0, si = 0;
      for (int64_t l = 0; l < t; ++l) {
        const auto [xr, xi] = left ? opa(i, l) : std::pair<long double, long double>{
                                                     b[2 * (i + l * ldb)], b[2 * (i + l * ldb) + 1]};
        const auto [yr, yi] = left ? std::pair<long double, long double>{b[2 * (l + j * ldb)],
                                                                         b[2 * (l + j * ldb) + 1]}
                                   : opa(l, j);
        sr += xr * yr - xi * yi;
        si += xr * yi + xi * yr;
      }
      out[2 * (i + j * m)] = alpha[0] * sr - alpha[1] * si;
      out[2 * (i + j * m) + 1] = alpha[0] * si + alpha[1] * sr;
    }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      b[2 * (i + j * ldb)] = static_cast<float>(out[2 * (i + j * m)]);
      b[2 * (i + j * ldb) + 1] = static_cast<float>(out[2 * (i + j * m) + 1]);
    }
}

// ---- recording stand-ins ------------------------------------------------------------------
struct call {
  char kind;  // 'g' CGEMM, 'L' the level below, 'k' a case kernel
  std::string ta, tb;
  int64_t m, n, k;  // CGEMM sizes, or rows and columns of the piece
  int64_t row, col;  // where C (or the piece) starts in B
  int64_t upper = -1, nonunit = -1;
  int op = -1;                    // kernel op
  const char* transa = nullptr;   // the transa address the level below got
  bool left = false;
};
struct recorder {
  const float* b = nullptr;
  int64_t ldb = 1;
  bool compute = true;  // false: record only (the walks of large shapes)
  std::vector<call> calls;
  void where(const float* p, call& c) const {
    const int64_t idx = (p - b) / 2;
    c.row = idx % ldb, c.col = idx / ldb;
  }
} rec;

void gemm_rec(const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
              const float* al, const float* x, const int64_t* ldx, const float* y,
              const int64_t* ldy, const float* be, float* c, const int64_t* ldc) {
  EXPECT_TRUE(be[0] == 1.0f && be[1] == 0.0f);
  call r{'g', ta, tb, *m, *n, *k, 0, 0};
  rec.where(c, r);
  rec.calls.push_back(r);
  if (!rec.compute) return;
  auto op = [](const float* p, int64_t ld, char t, int64_t i, int64_t j) {
    const float* e = t == 'N' ? p + 2 * (i + j * ld) : p + 2 * (j + i * ld);
    return std::pair<long double, long double>{e[0], t == 'C' ? -e[1] : e[1]};
  };
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      long double sr = 0, si = 0;
      for (int64_t l = 0; l < *k; ++l) {
        const auto [xr, xi] = op(x, *ldx, *ta, i, l);
        const auto [yr, yi] = op(y, *ldy, *tb, l, j);
        sr += xr * yr - xi * yi, si += xr * yi + xi * yr;
      }
      float* e = c + 2 * (i + j * *ldc);
      e[0] = static_cast<float>(e[0] + (al[0] * sr - al[1] * si));
      e[1] = static_cast<float>(e[1] + (al[0] * si + al[1] * sr));
    }
}

void below_rec(QVN_CTRMM_ARGS) {
  EXPECT_TRUE(side_len == 1 && uplo_len == 1 && transa_len == 1 && diag_len == 1);
  call r{'L', "", "", *m, *n, 0, 0, 0};
  r.transa = transa;
  rec.where(b, r);
  rec.calls.push_back(r);
  if (!rec.compute) return;
  trmm_exact(is(*side, 'L'), is(*uplo, 'U'), *transa, is(*diag, 'N'), *m, *n, alpha, a, *lda, b,
             *ldb);
}

template <bool Left, int Op>
void kernel_rec(QVN_CTRMM_CASE_ARGS) {
  call r{'k', "", "", *m, *n, 0, 0, 0};
  r.upper = *upper, r.nonunit = *nonunit, r.op = Op, r.left = Left;
  rec.where(b, r);
  rec.calls.push_back(r);
  if (!rec.compute) return;
  trmm_exact(Left, *upper != 0, "NTC"[Op], *nonunit != 0, *m, *n, alpha, a, *lda, b, *ldb);
}

struct rec_twin {
  static constexpr auto gemm = &gemm_rec;
  static constexpr qvn::ctrmm_sig* blocked = &below_rec;
  static constexpr qvn::ctrmm_sig* diag_blocked = &below_rec;
  static constexpr qvn::ctrmm_case_sig* left_n = &kernel_rec<true, 0>;
  static constexpr qvn::ctrmm_case_sig* left_t = &kernel_rec<true, 1>;
  static constexpr qvn::ctrmm_case_sig* left_c = &kernel_rec<true, 2>;
  static constexpr qvn::ctrmm_case_sig* right_n = &kernel_rec<false, 0>;
  static constexpr qvn::ctrmm_case_sig* right_t = &kernel_rec<false, 1>;
  static constexpr qvn::ctrmm_case_sig* right_c = &kernel_rec<false, 2>;
};

enum level { top, mid, diag };
qvn::ctrmm_sig* const k_levels[] = {&L::variant<rec_twin>, &L::blocked<rec_twin>,
                                    &L::diag_blocked<rec_twin>};

// Runs one level on random data over the stand-ins; returns the calls.
std::vector<call> run(level lv, const char* side, const char* uplo, const char* transa,
                      const char* diag, int64_t m, int64_t n, std::vector<float>* out = nullptr,
                      const float* alpha = nullptr) {
  static const float al_default[2] = {0.5f, -0.75f};
  if (!alpha) alpha = al_default;
  rec.compute = out != nullptr;
  std::mt19937 g(static_cast<unsigned>(m * 131 + n));
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const int64_t t = is(*side, 'L') ? m : n, lda = t + 1, ldb = m + 2;
  std::vector<float> a(static_cast<size_t>(2 * lda * t)), b(static_cast<size_t>(2 * ldb * n));
  if (rec.compute) {
    for (float& x : a) x = u(g);
    for (float& x : b) x = u(g);
  }
  rec.b = b.data(), rec.ldb = ldb, rec.calls.clear();
  std::vector<float> want;
  if (out) want = b;
  k_levels[lv](side, uplo, transa, diag, &m, &n, alpha, a.data(), &lda, b.data(), &ldb, 4, 5,
               12, 8);
  if (out) {
    trmm_exact(is(*side, 'L'), is(*uplo, 'U'), *transa, is(*diag, 'N'), m, n, alpha, a.data(),
               lda, want.data(), ldb);
    double worst = 0, scale = 1e-30;
    for (size_t i = 0; i < b.size(); ++i) {
      worst = std::max(worst, std::fabs(double(b[i]) - want[i]));
      scale = std::max(scale, std::fabs(double(want[i])));
    }
    out->assign(1, static_cast<float>(worst / scale));
  }
  return rec.calls;
}

// The blocks and inner dimensions of one piece, in call order: (first row
// or column of the block, its size, k of the CGEMM after it or 0).
struct step {
  int64_t start, size, k;
};
std::vector<step> steps_of(const std::vector<call>& cs, bool left, int64_t piece_start) {
  std::vector<step> out;
  for (size_t i = 0; i < cs.size(); ++i) {
    const call& c = cs[i];
    if (c.kind == 'g') continue;
    const int64_t across = left ? c.col : c.row;
    if (across != piece_start) continue;
    step s{left ? c.row : c.col, left ? c.m : c.n, 0};
    if (i + 1 < cs.size() && cs[i + 1].kind == 'g') s.k = cs[i + 1].k;
    out.push_back(s);
  }
  return out;
}
std::vector<int64_t> pieces_of(const std::vector<call>& cs, bool left) {
  std::vector<int64_t> sizes;
  int64_t last = -1;
  for (const call& c : cs) {
    if (c.kind == 'g') continue;
    const int64_t at = left ? c.col : c.row;
    if (at != last) sizes.push_back(left ? c.n : c.m), last = at;
  }
  return sizes;
}

TEST(CtrmmLevels, DocumentedWalks) {
  struct example {
    level lv;
    const char *side, *uplo, *transa;
    int64_t m, n;
    std::vector<int64_t> pieces;  // sizes across, in order
    std::vector<step> walk;       // in the first piece
  };
  const example ex[] = {
      {top, "L", "U", "N", 600, 2100, {1024, 1024, 52}, {{0, 256, 344}, {256, 256, 88}, {512, 88, 0}}},
      {top, "L", "U", "T", 600, 40, {40}, {{344, 256, 344}, {88, 256, 88}, {0, 88, 0}}},
      {top, "L", "L", "C", 600, 10, {10},
       {{0, 128, 472}, {128, 128, 344}, {256, 128, 216}, {384, 128, 88}, {512, 88, 0}}},
      {top, "R", "U", "C", 2100, 600, {1024, 1024, 52}, {{0, 256, 344}, {256, 256, 88}, {512, 88, 0}}},
      {mid, "L", "U", "T", 256, 50, {50}, {{192, 64, 192}, {128, 64, 128}, {64, 64, 64}, {0, 64, 0}}},
      {mid, "L", "U", "T", 65, 3, {3}, {{1, 64, 1}, {0, 1, 0}}},
      {mid, "R", "U", "T", 2100, 100, {1024, 1024, 52},
       {{0, 32, 68}, {32, 32, 36}, {64, 32, 4}, {96, 4, 0}}},
      {mid, "R", "L", "N", 3, 128, {3}, {{0, 64, 64}, {64, 64, 0}}},
      {diag, "L", "U", "N", 100, 2100, {1024, 1024, 52},
       {{0, 32, 68}, {32, 32, 36}, {64, 32, 4}, {96, 4, 0}}},
      {diag, "L", "U", "T", 100, 3, {3}, {{68, 32, 68}, {36, 32, 36}, {4, 32, 4}, {0, 4, 0}}},
      {diag, "R", "L", "N", 1000, 40, {256, 256, 256, 232}, {{0, 16, 24}, {16, 16, 8}, {32, 8, 0}}},
      {diag, "R", "U", "N", 5, 40, {5}, {{24, 16, 24}, {8, 16, 8}, {0, 8, 0}}},
  };
  for (const example& e : ex) {
    const bool left = *e.side == 'L';
    const auto cs = run(e.lv, e.side, e.uplo, e.transa, "N", e.m, e.n);
    const std::string what = std::string("level ") + char('0' + e.lv) + " " + e.side + e.uplo +
                             e.transa + " m " + std::to_string(e.m) + " n " + std::to_string(e.n);
    EXPECT_EQ(pieces_of(cs, left), e.pieces) << what;
    const auto w = steps_of(cs, left, 0);
    EXPECT_EQ(w.size(), e.walk.size()) << what;
    if (w.size() != e.walk.size()) continue;
    for (size_t i = 0; i < w.size(); ++i)
      EXPECT_TRUE(w[i].start == e.walk[i].start && w[i].size == e.walk[i].size &&
                  w[i].k == e.walk[i].k)
          << what << " step " << i << ": " << w[i].start << "+" << w[i].size << " k " << w[i].k;
  }
}

// The CGEMM letters per (side, op), the transa the level below receives,
// and the flag words the kernels get.
TEST(CtrmmLevels, LettersAndFlags) {
  struct row {
    const char *side, *transa;
    const char *ta, *tb;
  };
  const row rows[] = {{"L", "N", "N", "N"}, {"l", "t", "T", "N"}, {"L", "c", "C", "N"},
                      {"L", "X", "T", "N"}, {"R", "n", "N", "N"}, {"r", "T", "N", "T"},
                      {"R", "C", "N", "C"}, {"Q", "x", "N", "T"}};
  for (level lv : {top, mid, diag})
    for (const row& r : rows) {
      const auto cs = run(lv, r.side, "U", r.transa, "N", 40, 40);
      bool saw_gemm = false;
      for (const call& c : cs) {
        if (c.kind == 'g') {
          saw_gemm = true;
          EXPECT_EQ(c.ta, r.ta) << r.side << r.transa;
          EXPECT_EQ(c.tb, r.tb) << r.side << r.transa;
        } else if (c.kind == 'L') {
          EXPECT_EQ(c.transa, r.transa);
        }
      }
      EXPECT_TRUE(saw_gemm || lv != diag);
    }
  struct flag_row {
    const char *uplo, *diag;
    int64_t upper, nonunit;
  };
  const flag_row fr[] = {{"U", "N", 1, 1}, {"u", "n", 1, 1}, {"L", "U", 0, 0},
                         {"l", "u", 0, 0}, {"X", "X", 0, 0}};
  for (const flag_row& f : fr)
    for (const char* side : {"L", "R"}) {
      const auto cs = run(diag, side, f.uplo, "C", f.diag, 20, 20);
      for (const call& c : cs)
        if (c.kind == 'k') {
          EXPECT_EQ(c.upper, f.upper);
          EXPECT_EQ(c.nonunit, f.nonunit);
          EXPECT_EQ(c.op, 2);
          EXPECT_EQ(c.left, *side == 'L');
        }
    }
}

// Every case over block edges: the walk of each level computes
// alpha*op(A)*B (stand-ins exact, so only ordering or addressing faults
// show).
TEST(CtrmmLevels, EveryCaseMultiplies) {
  const int64_t sizes[][3] = {{top, 300, 7}, {mid, 130, 5}, {diag, 70, 3}};
  for (const auto& s : sizes)
    for (const char* side : {"L", "R"})
      for (const char* uplo : {"U", "L"})
        for (const char* tr : {"N", "T", "C"})
          for (const char* dg : {"N", "U"}) {
            const bool left = *side == 'L';
            std::vector<float> err;
            run(static_cast<level>(s[0]), side, uplo, tr, dg, left ? s[1] : s[2],
                left ? s[2] : s[1], &err);
            EXPECT_LT(err[0], 1e-5f) << "level " << s[0] << " " << side << uplo << tr << dg;
          }
}

// n = 0: nothing; alpha zero at the top: exactly the m by n block cleared
// (NaN and infinity too), nothing called, rows past m untouched.
TEST(CtrmmLevels, EmptyAndZeroAlpha) {
  for (level lv : {top, mid, diag}) EXPECT_TRUE(run(lv, "L", "U", "N", "N", 5, 0).empty());
  const int64_t m = 3, n = 4, ldb = 5, lda = 4;
  std::vector<float> b(2 * ldb * n, std::numeric_limits<float>::quiet_NaN());
  b[2] = std::numeric_limits<float>::infinity();
  const std::vector<float> a(2 * lda * lda, std::numeric_limits<float>::quiet_NaN());
  const float zero[2] = {0.0f, -0.0f};
  rec.calls.clear(), rec.compute = true;
  L::variant<rec_twin>("R", "U", "N", "N", &m, &n, zero, a.data(), &lda, b.data(), &ldb, 1, 1, 1,
                       1);
  EXPECT_TRUE(rec.calls.empty());
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldb; ++i) {
      const float* e = &b[2 * (i + j * ldb)];
      if (i < m) EXPECT_TRUE(e[0] == 0.0f && e[1] == 0.0f && !std::signbit(e[0]) && !std::signbit(e[1]));
      else EXPECT_TRUE(std::isnan(e[0]) && std::isnan(e[1]));
    }
}

// ---- the real roads --------------------------------------------------------------------
template <bool Def, bool Left, int Op>
void kernel_ref(QVN_CTRMM_CASE_ARGS) {
  if (!Left) ctrmm_ref::right_case(Op, *upper != 0, *nonunit != 0, *m, *n, alpha, a, *lda, b, *ldb);
  else if (Op == 2) ctrmm_ref::left_c_case(*upper != 0, *nonunit != 0, *m, *n, alpha, a, *lda, b, *ldb);
  else ctrmm_ref::left_nt_case(Op, Def, *upper != 0, *nonunit != 0, *m, *n, alpha, a, *lda, b, *ldb);
}
template <bool Def>
struct ref_twin;
template <bool Def>
void ref_blocked(QVN_CTRMM_ARGS) { L::blocked<ref_twin<Def>>(QVN_CTRMM_FWD); }
template <bool Def>
void ref_diag(QVN_CTRMM_ARGS) { L::diag_blocked<ref_twin<Def>>(QVN_CTRMM_FWD); }
template <bool Def>
struct ref_twin {
  static constexpr qvn::gemm_sig<float>* gemm = Def ? &qvn::def::cgemm_def : &qvn::cbwr::cgemm_cbwr;
  static constexpr qvn::ctrmm_sig* blocked = &ref_blocked<Def>;
  static constexpr qvn::ctrmm_sig* diag_blocked = &ref_diag<Def>;
  static constexpr qvn::ctrmm_case_sig* left_n = &kernel_ref<Def, true, 0>;
  static constexpr qvn::ctrmm_case_sig* left_t = &kernel_ref<Def, true, 1>;
  static constexpr qvn::ctrmm_case_sig* left_c = &kernel_ref<Def, true, 2>;
  static constexpr qvn::ctrmm_case_sig* right_n = &kernel_ref<Def, false, 0>;
  static constexpr qvn::ctrmm_case_sig* right_t = &kernel_ref<Def, false, 1>;
  static constexpr qvn::ctrmm_case_sig* right_c = &kernel_ref<Def, false, 2>;
};

struct road {
  const char* name;
  qvn_test::target tgt;
  qvn::ctrmm_sig* variant;
  qvn::ctrmm_sig* reference;
};
const road k_roads[] = {
    {"def", qvn_test::target::def, &qvn::def::ctrmm_def, &L::variant<ref_twin<true>>},
    {"cbwr", qvn_test::target::cbwr, &qvn::cbwr::ctrmm_cbwr, &L::variant<ref_twin<false>>},
};

// A buffer whose data starts at a fixed offset from a 64-byte boundary, so
// the real road and its reference see the same alignments.
struct placed {
  std::vector<float> mem;
  float* p;
  placed(size_t count, int64_t off) : mem(count + 32) {
    p = mem.data();
    while (reinterpret_cast<uintptr_t>(p) % 64) ++p;
    p += off;
  }
};

TEST(CtrmmRoads, EqualTheirWalkOverReferenceKernels) {
  struct shape {
    int64_t m, n;
  };
  const shape shapes[] = {{37, 21}, {5, 70}, {140, 9}};
  const float al[2] = {0.8125f, 0.375f};
  int count = 0;
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    for (const shape& sh : shapes)
      for (const char* side : {"L", "R"})
        for (const char* uplo : {"U", "L"})
          for (const char* tr : {"N", "T", "C"})
            for (const char* dg : {"N", "U"}) {
              const bool left = *side == 'L';
              const int64_t m = sh.m, n = sh.n, t = left ? m : n, lda = t + 1,
                            ldb = m + (count % 2), off = 2 * (count % 2);
              ++count;
              std::mt19937 g(static_cast<unsigned>(count));
              std::uniform_real_distribution<float> u(-1.0f, 1.0f);
              placed a(2 * lda * t, 0), b(2 * ldb * n, off), w(2 * ldb * n, off);
              for (int64_t i = 0; i < 2 * lda * t; ++i) a.p[i] = u(g);
              for (int64_t i = 0; i < 2 * ldb * n; ++i) b.p[i] = w.p[i] = u(g);
              r.variant(side, uplo, tr, dg, &m, &n, al, a.p, &lda, b.p, &ldb, 4, 5, 12, 8);
              r.reference(side, uplo, tr, dg, &m, &n, al, a.p, &lda, w.p, &ldb, 1, 1, 1, 1);
              ASSERT_EQ(std::memcmp(b.p, w.p, sizeof(float) * 2 * ldb * n), 0)
                  << r.name << " " << side << uplo << tr << dg << " m " << m << " n " << n;
            }
  }
}

// Accuracy of the real roads against the long-double product, one case
// past 256 along the triangle.
TEST(CtrmmRoads, Accurate) {
  struct cse {
    const char *side, *uplo, *tr, *dg;
    int64_t m, n;
  };
  const cse cases[] = {{"L", "U", "N", "N", 300, 24}, {"R", "L", "C", "U", 20, 270},
                       {"L", "L", "T", "U", 45, 33},  {"R", "U", "T", "N", 33, 45},
                       {"L", "U", "C", "N", 70, 10},  {"R", "L", "N", "N", 10, 70}};
  const float al[2] = {-0.5f, 1.25f};
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    for (const cse& c : cases) {
      const bool left = *c.side == 'L';
      const int64_t m = c.m, n = c.n, t = left ? m : n, lda = t, ldb = m;
      std::mt19937 g(7);
      std::uniform_real_distribution<float> u(-1.0f, 1.0f);
      std::vector<float> a(2 * lda * t), b(2 * ldb * n);
      for (float& x : a) x = u(g);
      for (float& x : b) x = u(g);
      std::vector<float> want = b;
      trmm_exact(left, *c.uplo == 'U', *c.tr, *c.dg == 'N', m, n, al, a.data(), lda, want.data(),
                 ldb);
      r.variant(c.side, c.uplo, c.tr, c.dg, &m, &n, al, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
      const double tol = 2e-6 * double(t);
      double worst = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          if (!qvn_test::check_entry(i, j, m, n, m * n * t)) continue;
          for (int p = 0; p < 2; ++p) {
            const size_t e = 2 * (i + j * ldb) + p;
            worst = std::max(worst, std::fabs(double(b[e]) - want[e]));
          }
        }
      EXPECT_LT(worst, tol) << r.name << " " << c.side << c.uplo << c.tr << c.dg;
    }
  }
}

TEST(CtrmmRoads, ZeroAlphaAndEmpty) {
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    const int64_t m = 6, n = 5, ldb = 8, lda = 6, zero_n = 0, neg = -1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> a(2 * lda * lda, nan), b(2 * ldb * n, nan);
    const float z[2] = {0.0f, 0.0f}, one[2] = {1.0f, 0.0f};
    r.variant("L", "U", "N", "N", &m, &n, z, a.data(), &lda, b.data(), &ldb, 1, 1, 1, 1);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldb; ++i)
        EXPECT_EQ(b[2 * (i + j * ldb)] == 0.0f, i < m) << r.name << " " << i << "," << j;
    std::vector<float> c(2 * ldb * n, 3.0f);
    const std::vector<float> c0 = c;
    r.variant("R", "L", "T", "U", &m, &zero_n, z, a.data(), &lda, c.data(), &ldb, 1, 1, 1, 1);
    r.variant("L", "L", "C", "N", &neg, &n, one, a.data(), &lda, c.data(), &ldb, 1, 1, 1, 1);
    r.variant("R", "L", "C", "N", &neg, &n, z, a.data(), &lda, c.data(), &ldb, 1, 1, 1, 1);
    EXPECT_EQ(c, c0) << r.name;
  }
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_ctrmm_variant
