// Matrix norms: every variant against a reference program of its column-sum
// grouping (bitwise), every norm against long-double loops, the NaN, empty
// and letter rules, and the dispatchers per CPU-type code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/lapack.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_norms {

using namespace qvn;

namespace {

// The target of a variant, from its name's ending; a variant whose target
// this processor cannot run is left out with the reason printed.
bool runnable(const char* name) {
  using qvn_test::target;
  const std::string n(name);
  auto ends = [&](const char* suffix) {
    const std::string s(suffix);
    return n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0;
  };
  const target t = ends("_avx512_tkr") ? target::avx512_tkr
                   : ends("_avx512")   ? target::avx512
                   : ends("_avx2")     ? target::avx2
                   : ends("_avx")      ? target::avx
                   : ends("_mc3")      ? target::mc3
                   : ends("_mc")       ? target::mc
                                       : target::def;
  return qvn_test::can_run_case(t, "norm variant", name);
}

const float fnan = std::numeric_limits<float>::quiet_NaN();
const double dnan = std::numeric_limits<double>::quiet_NaN();

template <class T>
uint64_t bits(T x) {
  uint64_t u = 0;
  std::memcpy(&u, &x, sizeof(T));
  return u;
}
template <class T>
bool same(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

// Values of mixed magnitude and sign, so that different groupings round
// differently.
template <class T>
std::vector<T> random_matrix(int64_t count, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-12, 12);
  std::vector<T> a(static_cast<size_t>(count));
  for (auto& v : a) v = static_cast<T>(std::ldexp(u(gen), e(gen)));
  return a;
}

// ---- reference programs of the one-norm column sums (real) ------------------------------
// Entry p of a column goes to accumulator (p mod B) / L, lane p mod L, of
// the block phase; the remainder and tail phases follow the text of each
// target's rule.
struct real_rule {
  int lanes, block;
  enum { tree, pq, two_stage } blocks;
  bool masked, remainder, separate_tail;
  int reduction;  // 0: V0+V1; 1: quad; 2: oct; 3: oct tkr; 4: 16; 5: 16 tkr
};

template <class T>
T reduce_ref(int kind, const std::vector<T>& v) {
  switch (kind) {
    case 0: return v[0] + v[1];
    case 1: return (v[0] + v[2]) + (v[1] + v[3]);
    case 2: return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
    case 3: return ((v[1] + v[5]) + (v[2] + v[6])) + ((v[0] + v[4]) + (v[3] + v[7]));
    case 4: {
      T w[4];
      for (int i = 0; i < 4; ++i) w[i] = (v[i] + v[i + 8]) + (v[i + 4] + v[i + 12]);
      return (w[0] + w[2]) + (w[1] + w[3]);
    }
    default: {
      T u[8];
      for (int i = 0; i < 8; ++i) u[i] = v[i] + v[i + 8];
      return ((u[0] + u[6]) + (u[2] + u[4])) + ((u[1] + u[7]) + (u[3] + u[5]));
    }
  }
}

template <class T>
T column_ref(const real_rule& r, const T* x, int64_t m) {
  const int L = r.lanes, B = r.block;
  const int64_t in_blocks = m / B * B;
  std::vector<T> v(L, T(0));
  if (r.blocks == real_rule::pq) {
    std::vector<T> p(L, T(0)), q(L, T(0));
    for (int64_t i = 0; i < m; ++i) {
      const bool to_q = i < in_blocks && ((i % B) / L) % 2 == 1;
      (to_q ? q : p)[i % L] += std::fabs(x[i]);
    }
    for (int l = 0; l < L; ++l) v[l] = p[l] + q[l];
    return reduce_ref(r.reduction, v);
  }
  std::vector<std::vector<T>> acc(8, std::vector<T>(L, T(0)));
  for (int64_t i = 0; i < in_blocks; ++i) acc[(i % B) / L][i % L] += std::fabs(x[i]);
  if (in_blocks > 0)
    for (int l = 0; l < L; ++l)
      v[l] = ((acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l])) +
             ((acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]));
  int64_t i = in_blocks;
  if (r.blocks == real_rule::two_stage) {
    T s = (v[0] + v[2]) + (v[1] + v[3]);
    const int64_t groups_end = in_blocks + (m - in_blocks) / 4 * 4;
    if (m - in_blocks >= 4) {
      T w[4] = {s, 0, 0, 0};
      for (; i < groups_end; ++i) w[(i - in_blocks) % 4] += std::fabs(x[i]);
      s = (w[0] + w[2]) + (w[1] + w[3]);
    }
    for (; i < m; ++i) s += std::fabs(x[i]);
    return s;
  }
  const int64_t rem_end = r.masked ? m : r.remainder ? in_blocks + (m - in_blocks) / L * L : in_blocks;
  for (; i < rem_end; ++i) v[(i - in_blocks) % L] += std::fabs(x[i]);
  T h = reduce_ref(r.reduction, v);
  if (r.separate_tail) {
    T t = 0;
    for (; i < m; ++i) t += std::fabs(x[i]);
    return h + t;
  }
  for (; i < m; ++i) h += std::fabs(x[i]);
  return h;
}

template <class T, class Fn>
struct real_variant {
  const char* name;
  Fn* fn;
  real_rule rule;
  bool fused;
};

const real_variant<double, dlange_fn> k_dvariants[] = {
    {"dlange_avx512", avx512::dlange_avx512, {8, 64, real_rule::tree, true, true, false, 2}, true},
    {"dlange_avx512_tkr", avx512_tkr::dlange_avx512_tkr, {8, 64, real_rule::pq, true, true, false, 3}, true},
    {"dlange_avx2", avx2::dlange_avx2, {4, 32, real_rule::tree, false, true, true, 1}, true},
    {"dlange_avx", avx::dlange_avx, {4, 32, real_rule::tree, false, true, true, 1}, false},
    {"dlange_mc3", mc3::dlange_mc3, {2, 16, real_rule::tree, false, true, true, 0}, false},
    {"dlange_mc", mc::dlange_mc, {2, 16, real_rule::tree, false, false, false, 0}, false},
    {"dlange_def", def::dlange_def, {2, 16, real_rule::tree, false, false, false, 0}, false},
};
const real_variant<float, slange_fn> k_svariants[] = {
    {"slange_avx512", avx512::slange_avx512, {16, 128, real_rule::tree, true, true, false, 4}, true},
    {"slange_avx512_tkr", avx512_tkr::slange_avx512_tkr, {16, 128, real_rule::tree, true, true, false, 5}, true},
    {"slange_avx2", avx2::slange_avx2, {8, 64, real_rule::tree, false, true, true, 2}, true},
    {"slange_avx", avx::slange_avx, {4, 32, real_rule::tree, false, true, true, 1}, false},
    {"slange_mc3", mc3::slange_mc3, {4, 32, real_rule::tree, false, true, true, 1}, false},
    {"slange_mc", mc::slange_mc, {4, 32, real_rule::two_stage, false, false, false, 1}, false},
    {"slange_def", def::slange_def, {4, 32, real_rule::two_stage, false, false, false, 1}, false},
};

const int64_t k_rows[] = {1, 2, 3, 7, 9, 15, 16, 17, 20, 31, 33, 63, 64, 65, 127, 128, 129,
                          150, 200, 257, 300};

template <class T, class V>
void check_real_variants(const V& variants) {
  for (const auto& var : variants) {
    if (!runnable(var.name)) continue;
    int differs_from_plain = 0;
    for (int64_t m : k_rows) {
      const int64_t n = 3, lda = m + 3;
      std::vector<T> a = random_matrix<T>(lda * n, static_cast<uint32_t>(m * 31 + 7));
      std::vector<T> work(static_cast<size_t>(m) + 1, T(-7));
      // One-norm: bitwise against the reference program.
      T want = 0;
      long double exact_max = 0;
      for (int64_t j = 0; j < n; ++j) {
        const T c = column_ref(var.rule, a.data() + j * lda, m);
        want = c > want ? c : want;
        long double e = 0, plain = 0;
        for (int64_t i = 0; i < m; ++i) {
          e += std::fabs((long double)a[j * lda + i]);
          plain = static_cast<T>(plain + std::fabs(a[j * lda + i]));
        }
        exact_max = e > exact_max ? e : exact_max;
        if (bits(static_cast<T>(plain)) != bits(c)) ++differs_from_plain;
      }
      const T got = var.fn("O", &m, &n, a.data(), &lda, work.data(), 1);
      EXPECT_TRUE(same(got, want)) << var.name << " m=" << m << " " << got << " vs " << want;
      const T eps = std::numeric_limits<T>::epsilon();
      EXPECT_NEAR(got / exact_max, 1.0L, m * eps) << var.name << " m=" << m;
      // "1" is the one-norm too.
      EXPECT_TRUE(same(var.fn("1", &m, &n, a.data(), &lda, work.data(), 1), want)) << var.name;

      // Infinity norm: row sums in column order, the same bits on every target.
      std::vector<long double> rows(m, 0);
      std::vector<T> rowsum(m, T(0));
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          rowsum[i] += std::fabs(a[j * lda + i]);
          rows[i] += std::fabs((long double)a[j * lda + i]);
        }
      T inf_want = 0;
      for (T r : rowsum) inf_want = r > inf_want ? r : inf_want;
      EXPECT_TRUE(same(var.fn("i", &m, &n, a.data(), &lda, work.data(), 1), inf_want)) << var.name;
      for (int64_t i = 0; i < m; ++i) EXPECT_TRUE(same(work[i], rowsum[i])) << var.name << " " << i;
      EXPECT_EQ(work[m], T(-7)) << "WORK written past M";

      // Max-abs and Frobenius against long double.
      long double mx = 0, ss = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const long double v = std::fabs((long double)a[j * lda + i]);
          mx = v > mx ? v : mx;
          ss += v * v;
        }
      EXPECT_EQ(var.fn("M", &m, &n, a.data(), &lda, work.data(), 1), static_cast<T>(mx));
      EXPECT_NEAR(var.fn("e", &m, &n, a.data(), &lda, work.data(), 1) / std::sqrt(ss), 1.0L,
                  4 * std::sqrt((long double)m) * eps)
          << var.name;
    }
    // The grouping matters: on these columns some sums differ from a plain
    // left-to-right sum, so the comparison above is a real test.
    if (std::strstr(var.name, "def") == nullptr || sizeof(T) == 4) {
      EXPECT_GT(differs_from_plain, 0) << var.name;
    }
  }
}

TEST(RealNorms, EveryVariantMatchesItsGroupingBitwise) {
  check_real_variants<double>(k_dvariants);
  check_real_variants<float>(k_svariants);
}

TEST(RealNorms, WorkedExampleLettersAndEmptySizes) {
  // Columns (1, -2, 3) and (-4, 5, -6).
  const double a[6] = {1, -2, 3, -4, 5, -6};
  const int64_t m = 3, n = 2, lda = 3;
  for (const auto& var : k_dvariants) {
    if (!runnable(var.name)) continue;
    double work[4] = {9, 9, 9, 9};
    EXPECT_EQ(var.fn("M", &m, &n, a, &lda, work, 1), 6.0) << var.name;
    EXPECT_EQ(var.fn("o", &m, &n, a, &lda, work, 1), 15.0) << var.name;
    EXPECT_EQ(work[0], 9.0) << "only I touches WORK";
    EXPECT_EQ(var.fn("I", &m, &n, a, &lda, work, 1), 9.0) << var.name;
    EXPECT_EQ(work[0], 5.0);
    EXPECT_EQ(work[1], 7.0);
    EXPECT_EQ(work[2], 9.0);
    EXPECT_EQ(work[3], 9.0);
    EXPECT_NEAR(var.fn("F", &m, &n, a, &lda, work, 1), std::sqrt(91.0), 2e-16 * 10);
    EXPECT_EQ(var.fn("X", &m, &n, a, &lda, work, 1), 0.0);

    // Empty and negative sizes.
    const int64_t zero = 0, neg = -2;
    for (const char* letter : {"M", "O", "I", "F"}) {
      double w[3] = {4, 4, 4};
      EXPECT_EQ(var.fn(letter, &zero, &n, nullptr, &lda, w, 1), 0.0);
      EXPECT_EQ(var.fn(letter, &m, &zero, nullptr, &lda, w, 1), 0.0);
      EXPECT_EQ(var.fn(letter, &neg, &n, a, &lda, w, 1), 0.0);
      EXPECT_EQ(w[0], 4.0) << letter << ": WORK untouched for M < 0";
      EXPECT_EQ(var.fn(letter, &m, &neg, a, &lda, w, 1), 0.0);
      if (letter[0] == 'I') { EXPECT_EQ(w[0] + w[1] + w[2], 0.0) << "I clears WORK(1..M)"; }
    }
    // A zero matrix: 0 for every norm ("F" skips every column).
    const double z[6] = {0, 0, 0, 0, 0, 0};
    for (const char* letter : {"M", "O", "I", "F"}) EXPECT_EQ(var.fn(letter, &m, &n, z, &lda, work, 1), 0.0);
  }
}

TEST(RealNorms, NanAndInfinityRules) {
  const int64_t m = 3, n = 3, lda = 3;
  for (const auto& var : k_svariants) {
    if (!runnable(var.name)) continue;
    float work[3];
    // NaN in the first column stays even though later columns are larger.
    float a[9] = {fnan, 0, 0, 100, 100, 100, 1, 1, 1};
    for (const char* letter : {"M", "O", "I", "F"})
      EXPECT_TRUE(std::isnan(var.fn(letter, &m, &n, a, &lda, work, 1))) << var.name << letter;
    float b[9] = {1, 2, 3, std::numeric_limits<float>::infinity(), 0, 0, 1, 1, 1};
    for (const char* letter : {"M", "O", "I", "F"})
      EXPECT_EQ(var.fn(letter, &m, &n, b, &lda, work, 1), std::numeric_limits<float>::infinity())
          << var.name << letter;
    b[0] = -std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(var.fn("F", &m, &n, b, &lda, work, 1))) << "two infinite columns";
  }
  for (const auto& var : k_dvariants) {
    if (!runnable(var.name)) continue;
    double work[3];
    double a[9] = {0, 0, 0, 1, dnan, 1, 5, 5, 5};
    for (const char* letter : {"M", "O", "I", "F"})
      EXPECT_TRUE(std::isnan(var.fn(letter, &m, &n, a, &lda, work, 1))) << var.name << letter;
  }
}

// ---- complex ------------------------------------------------------------------------------
double modulus(const float* z) {
  return std::sqrt((double)z[0] * z[0] + (double)z[1] * z[1]);
}
float sstep(float s, const float* z) { return s + (float)modulus(z); }
float dstep(float s, const float* z) { return (float)((double)s + modulus(z)); }

// The one-norm column sum of each complex scheme, from its rule.
float ccol_ref(int scheme, const float* x, int64_t m) {
  if (scheme == 0) {  // eight scalar partial sums
    float e[8] = {};
    const int64_t full = m - m % 8;
    for (int64_t i = 0; i < full; ++i) e[i % 8] = dstep(e[i % 8], x + 2 * i);
    double tree = (((double)e[0] + e[1]) + ((double)e[2] + e[3])) +
                  (((double)e[4] + e[5]) + ((double)e[6] + e[7]));
    float total = (float)tree;
    for (int64_t i = m - 1; i >= full; --i) total = dstep(total, x + 2 * i);
    return total;
  }
  const int W = scheme == 1 ? 8 : 4;
  const int64_t in_blocks = m - m % 32;
  std::vector<std::vector<float>> acc(32 / W, std::vector<float>(W, 0.0f));
  for (int64_t i = 0; i < in_blocks; ++i) acc[(i % 32) / W][i % W] = sstep(acc[(i % 32) / W][i % W], x + 2 * i);
  std::vector<float> v(W, 0.0f);
  for (int l = 0; l < W; ++l) {
    if (W == 8)
      v[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
    else
      v[l] = ((acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l])) +
             ((acc[4][l] + acc[5][l]) + (acc[6][l] + acc[7][l]));
  }
  const int64_t groups_end = m - m % W;
  for (int64_t i = in_blocks; i < groups_end; ++i) v[i % W] = sstep(v[i % W], x + 2 * i);
  float h = W == 8 ? ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]))
                   : (v[0] + v[2]) + (v[1] + v[3]);
  float t = 0;
  for (int64_t i = groups_end; i < m; ++i) t = dstep(t, x + 2 * i);
  return (float)((double)h + (double)t);
}

struct cvariant {
  const char* name;
  clange_fn* fn;
  int scheme;      // 0 eight-way, 1 eight-lane, 2 four-lane
  int inf_width;   // single steps for rows below a multiple of this; 0: none
};
const cvariant k_cvariants[] = {
    {"clange_avx512", avx512::clange_avx512, 0, 0}, {"clange_avx512_tkr", avx512_tkr::clange_avx512_tkr, 0, 0},
    {"clange_avx2", avx2::clange_avx2, 1, 8},     {"clange_avx", avx::clange_avx, 1, 4},
    {"clange_mc3", mc3::clange_mc3, 2, 4},       {"clange_mc", mc::clange_mc, 2, 4},
    {"clange_def", def::clange_def, 2, 4},
};

TEST(ComplexNorm, EveryVariantMatchesItsGroupingBitwise) {
  for (const cvariant& var : k_cvariants) {
    if (!runnable(var.name)) continue;
    for (int64_t m : k_rows) {
      const int64_t n = 3, lda = m + 2;
      std::vector<float> a = random_matrix<float>(2 * lda * n, static_cast<uint32_t>(m * 17 + 3));
      std::vector<float> work(static_cast<size_t>(m) + 1, -7.0f);
      float want = 0;
      long double exact = 0, mx = 0, ss = 0;
      for (int64_t j = 0; j < n; ++j) {
        const float c = ccol_ref(var.scheme, a.data() + 2 * j * lda, m);
        want = c > want ? c : want;
        long double e = 0;
        for (int64_t i = 0; i < m; ++i) {
          const float* z = a.data() + 2 * (j * lda + i);
          const long double r = std::sqrt((long double)z[0] * z[0] + (long double)z[1] * z[1]);
          e += r;
          mx = r > mx ? r : mx;
          ss += r * r;
        }
        exact = e > exact ? e : exact;
      }
      const float got = var.fn("O", &m, &n, a.data(), &lda, work.data(), 1);
      EXPECT_TRUE(same(got, want)) << var.name << " m=" << m;
      EXPECT_NEAR(got / exact, 1.0L, m * 1.2e-7L);

      std::vector<float> rows(m, 0.0f);
      const int64_t single_rows = var.inf_width ? m - m % var.inf_width : 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          const float* z = a.data() + 2 * (j * lda + i);
          rows[i] = i < single_rows ? sstep(rows[i], z) : dstep(rows[i], z);
        }
      float inf_want = 0;
      for (float r : rows) inf_want = r > inf_want ? r : inf_want;
      EXPECT_TRUE(same(var.fn("I", &m, &n, a.data(), &lda, work.data(), 1), inf_want)) << var.name;
      for (int64_t i = 0; i < m; ++i) EXPECT_TRUE(same(work[i], rows[i])) << var.name << " row " << i;
      EXPECT_EQ(work[m], -7.0f);
      EXPECT_EQ(var.fn("m", &m, &n, a.data(), &lda, work.data(), 1), (float)mx) << var.name;
      EXPECT_NEAR(var.fn("f", &m, &n, a.data(), &lda, work.data(), 1) / std::sqrt(ss), 1.0L,
                  4 * std::sqrt((long double)m) * 1.2e-7L);
    }
  }
}

TEST(ComplexNorm, EdgeRules) {
  const int64_t m = 2, n = 2, lda = 2, zero = 0, neg = -1;
  for (const cvariant& var : k_cvariants) {
    if (!runnable(var.name)) continue;
    float work[2] = {5, 5};
    float a[8] = {3, 4, 0, 0, 0, 1, 0, 0};
    for (const char* letter : {"M", "O", "I", "F"}) {
      EXPECT_EQ(var.fn(letter, &zero, &n, a, &lda, work, 1), 0.0f);
      EXPECT_EQ(var.fn(letter, &neg, &n, a, &lda, work, 1), 0.0f);
    }
    EXPECT_EQ(work[0], 5.0f) << "WORK untouched for M <= 0";
    EXPECT_EQ(var.fn("I", &m, &neg, a, &lda, work, 1), 0.0f);
    EXPECT_EQ(work[0] + work[1], 0.0f) << "I clears WORK for N < 0";
    EXPECT_EQ(var.fn("M", &m, &n, a, &lda, work, 1), 5.0f);
    EXPECT_EQ(var.fn("1", &m, &n, a, &lda, work, 1), 5.0f);
    EXPECT_EQ(var.fn("Z", &m, &n, a, &lda, work, 1), 0.0f);
    // A NaN part anywhere gives a NaN for every norm.
    a[7] = fnan;
    for (const char* letter : {"M", "O", "I", "E"})
      EXPECT_TRUE(std::isnan(var.fn(letter, &m, &n, a, &lda, work, 1))) << var.name << letter;
    // A modulus beyond single range is infinite.
    float big[8] = {3e38f, 3e38f, 0, 0, 0, 0, 0, 0};
    for (const char* letter : {"M", "O", "I"})
      EXPECT_EQ(var.fn(letter, &m, &n, big, &lda, work, 1), std::numeric_limits<float>::infinity());
    float two_inf[8] = {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(var.fn("F", &m, &n, two_inf, &lda, work, 1), std::numeric_limits<float>::infinity());
    two_inf[4] = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(var.fn("F", &m, &n, two_inf, &lda, work, 1)));
  }
}

// ---- symmetric ------------------------------------------------------------------------------
// Column values of the one-norm by the four schemes, from their rules.
float ssum_ref(int scheme, const float* x, int64_t n, float s0) {
  std::vector<float> ax(x, x + n);
  for (auto& v : ax) v = std::fabs(v);
  int64_t pos = 0;
  if (scheme == 0 || scheme == 1) {
    const int L = scheme == 0 ? 4 : 8;
    float s = s0;
    if (n >= 2 * L) {
      std::vector<float> p(L, 0.0f), q(L, 0.0f);
      p[0] = s0;
      for (; pos + 2 * L <= n; pos += 2 * L)
        for (int l = 0; l < L; ++l) {
          p[l] += ax[pos + l];
          q[l] += ax[pos + L + l];
        }
      std::vector<float> r(L);
      for (int l = 0; l < L; ++l) r[l] = p[l] + q[l];
      s = L == 4 ? (r[0] + r[2]) + (r[1] + r[3])
                 : ((r[0] + r[4]) + (r[2] + r[6])) + ((r[1] + r[5]) + (r[3] + r[7]));
    }
    if (L == 8 && n - pos >= 8) {
      float w[8] = {s, 0, 0, 0, 0, 0, 0, 0};
      for (int l = 0; l < 8; ++l) w[l] += ax[pos + l];
      pos += 8;
      s = ((w[0] + w[4]) + (w[2] + w[6])) + ((w[1] + w[5]) + (w[3] + w[7]));
    }
    for (; pos < n; ++pos) s += ax[pos];
    return s;
  }
  float p[16] = {}, q[16] = {}, r[16];
  const int64_t in_blocks = n - n % 32;
  for (int64_t i = 0; i < in_blocks; ++i) ((i % 32) < 16 ? p : q)[i % 16] += ax[i];
  if (scheme == 2) {
    for (int l = 0; l < 16; ++l) r[l] = p[l] + q[l];
    for (int64_t i = in_blocks; i < n; ++i) r[i % 16] += ax[i];
  } else {
    for (int64_t i = in_blocks; i < n; ++i) p[i % 16] += ax[i];
    for (int l = 0; l < 16; ++l) r[l] = p[l] + q[l];
  }
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = r[k] + r[k + 8];
  const float s = scheme == 2 ? ((f[0] + f[4]) + (f[2] + f[6])) + ((f[1] + f[5]) + (f[3] + f[7]))
                              : ((f[0] + f[6]) + (f[2] + f[4])) + ((f[1] + f[7]) + (f[3] + f[5]));
  return s + s0;
}

struct syvariant {
  const char* name;
  slansy_fn* fn;
  int scheme;  // 0 four-lane, 1 eight-lane, 2 sixteen, 3 sixteen many-core
};
const syvariant k_syvariants[] = {
    {"slansy_avx512", avx512::slansy_avx512, 2}, {"slansy_avx512_tkr", avx512_tkr::slansy_avx512_tkr, 3},
    {"slansy_avx2", avx2::slansy_avx2, 1},     {"slansy_avx", avx::slansy_avx, 1},
    {"slansy_mc3", mc3::slansy_mc3, 0},       {"slansy_mc", mc::slansy_mc, 0},
    {"slansy_def", def::slansy_def, 0},
};

TEST(SymmetricNorm, EveryVariantMatchesItsGroupingBitwise) {
  for (const syvariant& var : k_syvariants) {
    if (!runnable(var.name)) continue;
    for (int64_t n : {1, 2, 5, 9, 10, 17, 24, 33, 40, 70}) {
      const int64_t lda = n + 1;
      std::vector<float> a = random_matrix<float>(lda * n, static_cast<uint32_t>(n * 13 + 1));
      // The unused triangle holds NaN: it must never be read.
      for (bool upper : {true, false}) {
        std::vector<float> s = a;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < n; ++i)
            if (upper ? i > j : i < j) s[j * lda + i] = fnan;
        auto el = [&](int64_t i, int64_t j) {  // full symmetric element
          return (upper ? i <= j : i >= j) ? s[j * lda + i] : s[i * lda + j];
        };
        // Reference one-norm.
        std::vector<float> work(n + 1, -3.0f), wref(n, 0.0f);
        float want = 0;
        if (upper) {
          for (int64_t j = 0; j < n; ++j) {
            const float sigma = ssum_ref(var.scheme, s.data() + j * lda, j, 0.0f);
            for (int64_t i = 0; i < j; ++i) wref[i] = wref[i] + std::fabs(s[j * lda + i]);
            wref[j] = std::fabs(s[j * lda + j]) + sigma;
          }
          for (float w : wref) want = w > want ? w : want;
        } else {
          for (int64_t j = 0; j < n; ++j) {
            const float d = std::fabs(s[j * lda + j]) + wref[j];
            const float v = ssum_ref(var.scheme, s.data() + j * lda + j + 1, n - 1 - j, d);
            for (int64_t i = j + 1; i < n; ++i) wref[i] = wref[i] + std::fabs(s[j * lda + i]);
            want = v > want ? v : want;
          }
        }
        const char* uplo = upper ? "u" : "L";
        const float got = var.fn("O", uplo, &n, s.data(), &lda, work.data(), 1, 1);
        EXPECT_TRUE(same(got, want)) << var.name << " n=" << n << " upper=" << upper;
        for (int64_t i = 0; i < n; ++i) EXPECT_TRUE(same(work[i], wref[i])) << var.name << " " << i;
        EXPECT_EQ(work[n], -3.0f);
        EXPECT_TRUE(same(var.fn("I", uplo, &n, s.data(), &lda, work.data(), 1, 1), want));
        // Against long double on the full matrix.
        long double best = 0, mx = 0, ss = 0;
        for (int64_t i = 0; i < n; ++i) {
          long double row = 0;
          for (int64_t j = 0; j < n; ++j) {
            const long double v = std::fabs((long double)el(i, j));
            row += v;
            mx = v > mx ? v : mx;
            ss += v * v;
          }
          best = row > best ? row : best;
        }
        EXPECT_NEAR(got / best, 1.0L, n * 1.2e-7L);
        EXPECT_EQ(var.fn("m", uplo, &n, s.data(), &lda, work.data(), 1, 1), (float)mx);
        EXPECT_NEAR(var.fn("F", uplo, &n, s.data(), &lda, work.data(), 1, 1) / std::sqrt(ss), 1.0L,
                    4 * n * 1.2e-7L);
      }
    }
  }
}

TEST(SymmetricNorm, WorkedExamplesAndEdgeRules) {
  // Upper, N = 3: WORK(i) accumulates in the stated order.
  const float a[9] = {1, 0, 0, 2, 3, 0, 4, 5, 6};  // upper: A11=1 A12=2 A22=3 A13=4 A23=5 A33=6
  const int64_t n = 3, lda = 3;
  for (const syvariant& var : k_syvariants) {
    if (!runnable(var.name)) continue;
    float work[3] = {};
    EXPECT_EQ(var.fn("1", "U", &n, a, &lda, work, 1, 1), 15.0f);
    EXPECT_EQ(work[0], (1.0f + 2.0f) + 4.0f);
    EXPECT_EQ(work[1], (2.0f + 3.0f) + 5.0f);
    EXPECT_EQ(work[2], (4.0f + 5.0f) + 6.0f);
    // N = 1.
    const int64_t one = 1;
    const float m7 = -7;
    float w1 = 9;
    for (const char* letter : {"M", "O", "F"}) EXPECT_EQ(var.fn(letter, "U", &one, &m7, &one, &w1, 1, 1), 7.0f);
    EXPECT_EQ(w1, 7.0f);
    EXPECT_EQ(var.fn("O", "L", &one, &m7, &one, &w1, 1, 1), 7.0f);
    EXPECT_EQ(w1, 0.0f);
    // N = 0 and negative; an unknown letter.
    const int64_t zero = 0, neg = -3;
    float w[3] = {8, 8, 8};
    for (const char* letter : {"M", "O", "I", "F", "X"}) {
      EXPECT_EQ(var.fn(letter, "U", &zero, a, &lda, w, 1, 1), 0.0f);
      EXPECT_EQ(var.fn(letter, "L", &neg, a, &lda, w, 1, 1), 0.0f);
      EXPECT_EQ(var.fn(letter, "U", &neg, a, &lda, w, 1, 1), 0.0f);
    }
    EXPECT_EQ(w[0] + w[1] + w[2], 24.0f) << "WORK untouched";
    EXPECT_EQ(var.fn("X", "U", &n, a, &lda, w, 1, 1), 0.0f);
    // A NaN in the stored triangle reaches "M", the one-norm and "F".
    float b[9] = {1, 0, 0, 2, 3, 0, fnan, 5, 6};
    for (const char* letter : {"M", "O", "F"})
      EXPECT_TRUE(std::isnan(var.fn(letter, "U", &n, b, &lda, w, 1, 1))) << var.name << letter;
    for (const char* letter : {"M", "O", "F"})
      EXPECT_FALSE(std::isnan(var.fn(letter, "L", &n, b, &lda, w, 1, 1))) << var.name << letter;
  }
}

TEST(SymmetricNorm, NineBelowDiagonalValuesGroupedPerTarget) {
  QVN_REQUIRE_TARGET(qvn_test::target::avx512);
  // Lower triangle, N = 10: column 1 has nine values below its diagonal.
  const int64_t n = 10, lda = 10;
  std::vector<float> a(100, 0.0f);
  const float col[10] = {1.0f, 1e8f, 1.0f, 3.0f, 1.0f, -1e8f, 1.0f, 1.0f, 5.0f, 0.5f};
  for (int i = 0; i < 10; ++i) a[i] = col[i];
  float x[10];
  for (int i = 0; i < 10; ++i) x[i] = std::fabs(col[i]);
  const float d = x[0];
  const float p[4] = {d + x[1], x[2], x[3], x[4]}, q[4] = {x[5], x[6], x[7], x[8]};
  const float def_v = (((p[0] + q[0]) + (p[2] + q[2])) + ((p[1] + q[1]) + (p[3] + q[3]))) + x[9];
  float r[16] = {};
  for (int i = 0; i < 9; ++i) r[i] = x[i + 1];
  float f[8];
  for (int k = 0; k < 8; ++k) f[k] = r[k] + r[k + 8];
  const float a512_v = (((f[0] + f[4]) + (f[2] + f[6])) + ((f[1] + f[5]) + (f[3] + f[7]))) + d;
  std::vector<float> work(10);
  const float got_def = def::slansy_def("O", "L", &n, a.data(), &lda, work.data(), 1, 1);
  const float got_512 = avx512::slansy_avx512("O", "L", &n, a.data(), &lda, work.data(), 1, 1);
  EXPECT_EQ(got_def, def_v);
  EXPECT_EQ(got_512, a512_v);
}

// Every variant reads only the M by N part (or the stored triangle) and
// writes only WORK(1..M): operands flush against no-access pages.
TEST(NormBounds, OperandsAgainstGuardPages) {
  const char* letters[] = {"M", "O", "I", "F"};
  for (int64_t m : {1, 7, 9, 33, 67, 130}) {
    const int64_t n = 3;
    for (bool at_end : {true, false}) {
      qvn_test::guard_pages ga(sizeof(double) * 2 * m * n), gw(sizeof(double) * m);
      ASSERT_NE(ga.map, nullptr);
      ASSERT_NE(gw.map, nullptr);
      double* da = at_end ? ga.ending<double>(m * n) : ga.starting<double>();
      double* dw = at_end ? gw.ending<double>(m) : gw.starting<double>();
      for (int64_t k = 0; k < m * n; ++k) da[k] = 0.5 + k;
      for (const auto& var : k_dvariants)
        if (runnable(var.name)) {
          for (const char* l : letters) EXPECT_GT(var.fn(l, &m, &n, da, &m, dw, 1), 0.0) << var.name;
        }
      float* sa = at_end ? ga.ending<float>(2 * m * n) : ga.starting<float>();
      float* sw = at_end ? gw.ending<float>(m) : gw.starting<float>();
      for (int64_t k = 0; k < 2 * m * n; ++k) sa[k] = 0.25f + k;
      float* sreal = at_end ? ga.ending<float>(m * n) : sa;
      for (const auto& var : k_svariants)
        if (runnable(var.name)) {
          for (const char* l : letters) EXPECT_GT(var.fn(l, &m, &n, sreal, &m, sw, 1), 0.0f) << var.name;
        }
      for (const cvariant& var : k_cvariants)
        if (runnable(var.name)) {
          for (const char* l : letters) EXPECT_GT(var.fn(l, &m, &n, sa, &m, sw, 1), 0.0f) << var.name;
        }
      // Symmetric, order m: the whole m by m square sits against the guard.
      qvn_test::guard_pages gs(sizeof(float) * m * m);
      float* ya = at_end ? gs.ending<float>(m * m) : gs.starting<float>();
      for (int64_t k = 0; k < m * m; ++k) ya[k] = 1.0f + k;
      for (const syvariant& var : k_syvariants)
        if (runnable(var.name)) {
          for (const char* uplo : {"U", "L"})
          for (const char* l : letters)
            EXPECT_GT(var.fn(l, uplo, &m, ya, &m, sw, 1, 1), 0.0f) << var.name << uplo;
        }
    }
  }
}

}  // namespace

}  // namespace test_norms
