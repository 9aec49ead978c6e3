// Panel packing of the mc3 and mc kernel objects and the split-complex
// op-code slots of all four single-precision rows, bit for bit against the
// layouts as the rows define them: each element scattered to its panel,
// step and position, every other float of a panel zero, everything past a
// panel's written part untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/s/kobj/sl3_kobj.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "support/targets.h"

namespace test_sl3_pack {

using namespace qvn;
using qvn_test::target;

namespace {

constexpr float kSentinel = -777.25f;
const int kSwap[8] = {0, 2, 1, 3, 4, 6, 5, 7};

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}
float from_bits(uint32_t u) {
  float x;
  std::memcpy(&x, &u, 4);
  return x;
}
int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

// ---- the A layouts ---------------------------------------------------------------------------
enum class arow { avx, mc3, mc, sse41_mc };
int a_width(arow r) { return r == arow::mc3 ? 4 : 8; }
// Position of panel row rr (0 .. w-1) in a whole panel and in the leftover panel.
int a_pos(arow r, int rr, bool leftover) {
  if (r == arow::mc3) return leftover ? rr : kSwap[rr];
  if (r == arow::sse41_mc) return kSwap[rr];
  return rr;
}

// The expected A buffer: val(i, p) for each element, zeros elsewhere in
// the written positions (lo_written(d) positions per leftover step).
template <class Val, class LoWritten>
std::vector<float> expect_a(arow r, int64_t m, int64_t k, int64_t ld, size_t size, Val val,
                            LoWritten lo_written) {
  std::vector<float> e(size, kSentinel);
  const int w = a_width(r);
  const int64_t q_whole = m / w, d = m % w, kp = pad4(k);
  for (int64_t q = 0; q <= q_whole; ++q) {
    const int width = q < q_whole ? w : (d ? lo_written(d) : 0);
    for (int64_t p = 0; p < kp; ++p)
      for (int pos = 0; pos < width; ++pos) e[q * ld + w * p + pos] = 0.0f;
  }
  for (int64_t i = 0; i < m; ++i)
    for (int64_t p = 0; p < k; ++p) {
      const int64_t q = i / w;
      e[q * ld + w * p + a_pos(r, static_cast<int>(i % w), q == q_whole)] = val(i, p);
    }
  return e;
}

// ---- the B layouts ---------------------------------------------------------------------------
enum class brow { avx, mc3, mc, sse41_mc };
int b_width(brow r) { return r == brow::avx || r == brow::mc3 ? 8 : 4; }
struct place { int64_t offset; int v, pos; };
// Where leftover column c (0-based among the d leftovers) goes.
place b_leftover(brow r, int64_t d, int64_t c, int64_t kp, int64_t ld) {
  switch (r) {
    case brow::mc3:
      if (d >= 4) return c < 4 ? place{0, 4, int(c)} : place{4 * kp, d - 4 == 3 ? 4 : 2, int(c - 4)};
      return {0, d == 3 ? 4 : 2, int(c)};
    case brow::avx:
      if (d >= 4) return c < 4 ? place{0, 4, int(c)} : place{ld / 2, 4, int(c - 4)};
      return {0, 4, int(c)};
    case brow::mc: return {0, int(d), int(c)};
    default: return {0, d == 3 ? 4 : 2, int(c)};
  }
}

template <class Val>
std::vector<float> expect_b(brow r, int64_t k, int64_t n, int64_t ld, size_t size, Val val) {
  std::vector<float> e(size, kSentinel);
  const int w = b_width(r);
  const int64_t q_whole = n / w, d = n % w, kp = pad4(k);
  // Zero every panel over its whole extent first.
  for (int64_t q = 0; q < q_whole; ++q)
    for (int64_t x = 0; x < w * kp; ++x) e[q * ld + x] = 0.0f;
  for (int64_t c = 0; c < d; ++c) {
    const place pl = b_leftover(r, d, c, kp, ld);
    for (int64_t x = 0; x < pl.v * kp; ++x) e[q_whole * ld + pl.offset + x] = 0.0f;
  }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t p = 0; p < k; ++p) {
      const int64_t q = j / w;
      if (q < q_whole) {
        e[q * ld + w * p + j % w] = val(p, j);
      } else {
        const place pl = b_leftover(r, d, j - w * q_whole, kp, ld);
        e[q_whole * ld + pl.offset + pl.v * p + pl.pos] = val(p, j);
      }
    }
  return e;
}

std::vector<float> random_matrix(size_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  std::vector<float> v(count);
  for (float& x : v) x = u(g);
  return v;
}

void expect_bits(const std::vector<float>& got, const std::vector<float>& want,
                 const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (bits(got[i]) != bits(want[i])) {
      ADD_FAILURE() << what << ": float " << i << " is " << got[i] << ", expected " << want[i];
      return;
    }
}

struct a_packer { const char* name; target t; arow row; bool trans; sl3_pack_sig* fn; };
struct b_packer { const char* name; target t; brow row; bool trans; sl3_pack_sig* fn; };

const a_packer kAPackers[] = {
    {"sl3_ko_pack_a_n_mc3", target::mc3, arow::mc3, false, mc3::sl3_ko_pack_a_n_mc3},
    {"sl3_ko_pack_a_t_mc3", target::mc3, arow::mc3, true, mc3::sl3_ko_pack_a_t_mc3},
    {"sl3_ko_pack_a_n_mc", target::mc, arow::mc, false, mc::sl3_ko_pack_a_n_mc},
    {"sl3_ko_pack_a_t_mc", target::mc, arow::mc, true, mc::sl3_ko_pack_a_t_mc},
    {"sl3_ko_pack_a_n_sse41_mc", target::mc, arow::sse41_mc, false, mc::sl3_ko_pack_a_n_sse41_mc},
    {"sl3_ko_pack_a_t_sse41_mc", target::mc, arow::sse41_mc, true, mc::sl3_ko_pack_a_t_sse41_mc},
};
const b_packer kBPackers[] = {
    {"sl3_ko_pack_b_n_mc3", target::mc3, brow::mc3, false, mc3::sl3_ko_pack_b_n_mc3},
    {"sl3_ko_pack_b_t_mc3", target::mc3, brow::mc3, true, mc3::sl3_ko_pack_b_t_mc3},
    {"sl3_ko_pack_b_n_mc", target::mc, brow::mc, false, mc::sl3_ko_pack_b_n_mc},
    {"sl3_ko_pack_b_t_mc", target::mc, brow::mc, true, mc::sl3_ko_pack_b_t_mc},
    {"sl3_ko_pack_b_n_sse41_mc", target::mc, brow::sse41_mc, false, mc::sl3_ko_pack_b_n_sse41_mc},
    {"sl3_ko_pack_b_t_sse41_mc", target::mc, brow::sse41_mc, true, mc::sl3_ko_pack_b_t_sse41_mc},
};

}  // namespace

TEST(Sl3PackA, LayoutAndAlphaOfEveryShape) {
  const int64_t shapes[][2] = {{1, 1}, {3, 4}, {4, 5}, {6, 5}, {7, 3}, {8, 8},
                               {10, 2}, {13, 10}, {16, 1}, {21, 7}, {33, 12}};
  for (const a_packer& pk : kAPackers) {
    if (!qvn_test::can_run_case(pk.t, "packer", pk.name)) continue;
    for (const auto& s : shapes)
      for (float alpha : {2.5f, -0.75f}) {
        const int64_t m = s[0], k = s[1], lda = (pk.trans ? k : m) + 3;
        const int64_t ld = a_width(pk.row) * pad4(k) + 5;  // a stride beyond the panel
        const std::vector<float> a = random_matrix(lda * (pk.trans ? m : k), 7 + m * 31 + k);
        auto val = [&](int64_t i, int64_t p) {
          return alpha * (pk.trans ? a[p + i * lda] : a[i + p * lda]);
        };
        const size_t size = (m / a_width(pk.row) + 2) * ld;
        const std::vector<float> want =
            expect_a(pk.row, m, k, ld, size, val, [&](int64_t) { return a_width(pk.row); });
        std::vector<float> got(size, kSentinel);
        pk.fn(&m, &k, a.data(), &lda, got.data(), &ld, &alpha);
        expect_bits(got, want, std::string(pk.name) + " m " + std::to_string(m) + " k " +
                                   std::to_string(k));
      }
  }
}

TEST(Sl3PackB, LayoutOfEveryShapeUnscaled) {
  const int64_t shapes[][2] = {{3, 13}, {1, 1}, {3, 3}, {4, 12}, {5, 7}, {2, 5},
                               {6, 6}, {9, 17}, {8, 2}, {7, 23}, {12, 9}};
  for (const b_packer& pk : kBPackers) {
    if (!qvn_test::can_run_case(pk.t, "packer", pk.name)) continue;
    for (const auto& s : shapes) {
      const int64_t k = s[0], n = s[1], ldb = (pk.trans ? n : k) + 2;
      const int64_t ld = b_width(pk.row) * pad4(k) + 3;
      const std::vector<float> b = random_matrix(ldb * (pk.trans ? k : n), 99 + k * 17 + n);
      auto val = [&](int64_t p, int64_t j) { return pk.trans ? b[j + p * ldb] : b[p + j * ldb]; };
      const size_t size = (n / b_width(pk.row) + 2) * ld;
      const std::vector<float> want = expect_b(pk.row, k, n, ld, size, val);
      std::vector<float> got(size, kSentinel);
      pk.fn(&k, &n, b.data(), &ldb, got.data(), &ld, nullptr);
      expect_bits(got, want, std::string(pk.name) + " k " + std::to_string(k) + " n " +
                                 std::to_string(n));
    }
  }
}

// Hand-written cases from the row descriptions, so the scattered reference
// itself is pinned down.
TEST(Sl3PackA, WorkedLayouts) {
  if (!qvn_test::can_run(target::mc3) || !qvn_test::can_run(target::mc))
    GTEST_SKIP() << "this processor cannot run the mc3 and mc targets";
  // mc3, m = 6, k = 5, alpha 2: kp 8; panel 0 steps (2A0, 2A2, 2A1, 2A3),
  // panel 1 steps (2A4, 2A5, 0, 0).
  {
    const int64_t m = 6, k = 5, lda = 6, ld = 32;
    std::vector<float> a(lda * k);
    for (int64_t p = 0; p < k; ++p)
      for (int64_t i = 0; i < m; ++i) a[i + p * lda] = float(10 * i + p + 1);
    const float alpha = 2.0f;
    std::vector<float> got(64, kSentinel);
    mc3::sl3_ko_pack_a_n_mc3(&m, &k, a.data(), &lda, got.data(), &ld, &alpha);
    for (int64_t p = 0; p < 8; ++p) {
      const float z = 0.0f;
      const float w0[4] = {p < 5 ? 2 * a[0 + p * lda] : z, p < 5 ? 2 * a[2 + p * lda] : z,
                           p < 5 ? 2 * a[1 + p * lda] : z, p < 5 ? 2 * a[3 + p * lda] : z};
      const float w1[4] = {p < 5 ? 2 * a[4 + p * lda] : z, p < 5 ? 2 * a[5 + p * lda] : z, 0, 0};
      for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(got[4 * p + r], w0[r]) << p << " " << r;
        EXPECT_EQ(got[ld + 4 * p + r], w1[r]) << p << " " << r;
      }
    }
  }
  // mc row 1, m = 10: panel 1 holds rows 8 and 9 at positions 0 and 2.
  {
    const int64_t m = 10, k = 4, lda = 10, ld = 32;
    std::vector<float> a(lda * k);
    for (size_t i = 0; i < a.size(); ++i) a[i] = float(i + 1);
    const float alpha = 1.0f;
    std::vector<float> got(64, kSentinel);
    mc::sl3_ko_pack_a_n_sse41_mc(&m, &k, a.data(), &lda, got.data(), &ld, &alpha);
    for (int64_t p = 0; p < 4; ++p) {
      const float want[8] = {a[8 + p * lda], 0, a[9 + p * lda], 0, 0, 0, 0, 0};
      for (int r = 0; r < 8; ++r) EXPECT_EQ(got[ld + 8 * p + r], want[r]) << p << " " << r;
    }
  }
}

TEST(Sl3PackA, AlphaOneCopiesBitsOnlyInMcRowZeroAsStored) {
  QVN_REQUIRE_TARGET(target::mc);
  // A signalling NaN and a denormal survive only a bit copy.
  const float snan = from_bits(0x7F800001u), tiny = from_bits(0x00000003u);
  const int64_t m = 2, k = 1, lda = 2, ld = 32;
  const float a[2] = {snan, tiny};
  const float one = 1.0f;
  struct { sl3_pack_sig* fn; bool copies; const char* name; } cases[] = {
      {mc::sl3_ko_pack_a_n_mc, true, "mc row 0, as stored"},
      {mc::sl3_ko_pack_a_t_mc, false, "mc row 0, transposed"},
      {mc::sl3_ko_pack_a_n_sse41_mc, false, "mc row 1, as stored"},
  };
  for (const auto& c : cases) {
    float got[32];
    const int64_t lda_c = c.fn == mc::sl3_ko_pack_a_t_mc ? 1 : lda;
    c.fn(&m, &k, a, &lda_c, got, &ld, &one);
    if (c.copies) {
      EXPECT_EQ(bits(got[0]), 0x7F800001u) << c.name;
    } else {
      EXPECT_EQ(bits(got[0]), 0x7FC00001u) << c.name;  // multiplied: quieted
    }
  }
}

TEST(Sl3Pack, EmptySizesWriteNothing) {
  for (const a_packer& pk : kAPackers) {
    if (!qvn_test::can_run_case(pk.t, "packer", pk.name)) continue;
    const float a[4] = {1, 2, 3, 4};
    const float alpha = 1.0f;
    for (auto s : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-1, 3}, {3, -2}}) {
      std::vector<float> got(64, kSentinel);
      const int64_t ld = 16, lda = 1;
      pk.fn(&s.first, &s.second, a, &lda, got.data(), &ld, &alpha);
      for (float x : got) EXPECT_EQ(x, kSentinel) << pk.name;
    }
  }
  for (const b_packer& pk : kBPackers) {
    if (!qvn_test::can_run_case(pk.t, "packer", pk.name)) continue;
    const float b[4] = {1, 2, 3, 4};
    for (auto s : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-4, 3}}) {
      std::vector<float> got(64, kSentinel);
      const int64_t ld = 16, ldb = 1;
      pk.fn(&s.first, &s.second, b, &ldb, got.data(), &ld, nullptr);
      for (float x : got) EXPECT_EQ(x, kSentinel) << pk.name;
    }
  }
}

// ---- op-code slots -------------------------------------------------------------------------------

namespace {

using op_slot = int32_t(int32_t, const char*, ...);
struct op_row {
  const char* name;
  target t;
  arow a;
  brow b;
  op_slot* op10;
  op_slot* op11;
  bool split;
  // Positions written per step of the A leftover panel in mode 4096.
  int (*lo_written)(int64_t d);
};

const op_row kOpRows[] = {
    {"avx", target::avx, arow::avx, brow::avx, avx::sl3_ko_op10_avx, avx::sl3_ko_op11_avx, false,
     [](int64_t d) { return d <= 4 ? 4 : 8; }},
    {"mc3", target::mc3, arow::mc3, brow::mc3, mc3::sl3_ko_op10_mc3, mc3::sl3_ko_op11_mc3, false,
     [](int64_t) { return 4; }},
    {"mc row 0", target::mc, arow::mc, brow::mc, mc::sl3_ko_op10_mc, mc::sl3_ko_op11_mc, true,
     [](int64_t d) { return d <= 4 ? 4 : int(d); }},
    {"mc row 1", target::mc, arow::sse41_mc, brow::sse41_mc, mc::sl3_ko_op10_sse41_mc,
     mc::sl3_ko_op11_sse41_mc, false, [](int64_t d) { return d <= 4 ? 4 : 8; }},
};

int32_t call(op_slot* f, int32_t op, const char* trans, int64_t s1, int64_t s2, const float* src,
             int64_t ld, float* const* sets, int64_t pld, const float* alpha) {
  return f(op, trans, nullptr, nullptr, nullptr, &s1, &s2, src, &ld, sets, &pld, alpha);
}

}  // namespace

TEST(Sl3OpPack, RefusedCodesAndEmptySizes) {
  for (const op_row& r : kOpRows) {
    if (!qvn_test::can_run_case(r.t, "op-code slots of", r.name)) continue;
    std::vector<float> s0(256, kSentinel), s1(256, kSentinel), s2(256, kSentinel);
    float* sets[3] = {s0.data(), s1.data(), s2.data()};
    const std::vector<float> src = random_matrix(256, 5);
    const float alpha[2] = {1, 0};
    std::vector<int32_t> refused = {0, 4097, 1, 255};
    if (!r.split) refused.push_back(256);
    for (int32_t op : refused) {
      EXPECT_EQ(call(r.op10, op, "N", 5, 3, src.data(), 10, sets, 40, alpha), 1) << r.name << op;
      EXPECT_EQ(call(r.op11, op, "N", 3, 5, src.data(), 10, sets, 40, alpha), 1) << r.name << op;
    }
    for (auto s : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-1, 2}}) {
      EXPECT_EQ(call(r.op10, 4096, "N", s.first, s.second, src.data(), 10, sets, 40, alpha), 0);
      EXPECT_EQ(call(r.op11, 4096, "T", s.first, s.second, src.data(), 10, sets, 40, alpha), 0);
    }
    for (const auto* v : {&s0, &s1, &s2})
      for (float x : *v) EXPECT_EQ(x, kSentinel) << r.name;
  }
}

TEST(Sl3OpPack, RealACopiedBitForBit) {
  const int64_t shapes[][2] = {{3, 1}, {6, 5}, {10, 4}, {13, 2}, {16, 3}, {7, 9}, {21, 6}};
  for (const op_row& r : kOpRows) {
    if (!qvn_test::can_run_case(r.t, "op-code slots of", r.name)) continue;
    for (const auto& s : shapes)
      for (const char* letter : {"N", "n", "T", "C"}) {
        const bool n = (*letter & ~0x20) == 'N';
        const int64_t m = s[0], k = s[1], ld = (n ? m : k) + 1;
        std::vector<float> a = random_matrix(ld * (n ? k : m), 3 + m + 7 * k);
        a[0] = from_bits(0x7F800001u);  // a signalling NaN stays signalling
        const int64_t pld = a_width(r.a) * pad4(k) + 4;
        const size_t size = (m / a_width(r.a) + 2) * pld;
        auto val = [&](int64_t i, int64_t p) { return n ? a[i + p * ld] : a[p + i * ld]; };
        const std::vector<float> want = expect_a(r.a, m, k, pld, size, val, r.lo_written);
        std::vector<float> got(size, kSentinel);
        float* sets[1] = {got.data()};
        const float alpha[2] = {3, 4};  // not read
        ASSERT_EQ(call(r.op10, 4096, letter, m, k, a.data(), ld, sets, pld, alpha), 0);
        expect_bits(got, want, std::string(r.name) + " op10 " + letter + " m " +
                                   std::to_string(m) + " k " + std::to_string(k));
      }
  }
}

TEST(Sl3OpPack, ComplexBTimesAlphaInTwoSets) {
  const int64_t shapes[][2] = {{3, 13}, {1, 5}, {4, 7}, {5, 3}, {2, 12}, {6, 9}};
  const float alphas[][2] = {{2, 3}, {1, 0}, {1, -0.0f}, {-0.5f, 1.25f}, {1, NAN}};
  for (const op_row& r : kOpRows) {
    if (!qvn_test::can_run_case(r.t, "op-code slots of", r.name)) continue;
    for (const auto& s : shapes)
      for (const auto& al : alphas)
        for (const char* letter : {"N", "T", "C", "x"}) {
          const char l = *letter & ~0x20;
          const int64_t k = s[0], n = s[1], ld = 2 * ((l == 'N' ? k : n) + 1);
          std::vector<float> b = random_matrix(ld * (l == 'N' ? n : k), 11 + k * 5 + n);
          b[1] = 0.0f;  // an imaginary +0
          auto re = [&](int64_t p, int64_t j) { return l == 'N' ? b[2 * p + j * ld] : b[2 * j + p * ld]; };
          auto im = [&](int64_t p, int64_t j) { return l == 'N' ? b[2 * p + 1 + j * ld] : b[2 * j + 1 + p * ld]; };
          const bool conj = l != 'N' && l != 'T';
          const bool copy = al[0] == 1.0f && al[1] == 0.0f;
          auto v0 = [&](int64_t p, int64_t j) {
            if (copy) return re(p, j);
            return conj ? al[0] * re(p, j) + al[1] * im(p, j) : al[0] * re(p, j) - al[1] * im(p, j);
          };
          auto v1 = [&](int64_t p, int64_t j) {
            if (copy) return conj ? from_bits(bits(im(p, j)) ^ 0x80000000u) : im(p, j);
            return conj ? al[1] * re(p, j) - al[0] * im(p, j) : al[1] * re(p, j) + al[0] * im(p, j);
          };
          const int64_t pld = b_width(r.b) * pad4(k) + 8;
          const size_t size = (n / b_width(r.b) + 2) * pld;
          std::vector<float> g0(size, kSentinel), g1(size, kSentinel);
          float* sets[2] = {g0.data(), g1.data()};
          ASSERT_EQ(call(r.op11, 4096, letter, k, n, b.data(), ld, sets, pld, al), 0);
          const std::string what = std::string(r.name) + " op11 " + letter + " alpha " +
                                   std::to_string(al[0]) + "," + std::to_string(al[1]) + " k " +
                                   std::to_string(k) + " n " + std::to_string(n);
          expect_bits(g0, expect_b(r.b, k, n, pld, size, v0), what + " set 0");
          expect_bits(g1, expect_b(r.b, k, n, pld, size, v1), what + " set 1");
        }
  }
}

TEST(Sl3OpPack, McRowZeroSplitsComplexOperandsIntoThreeSets) {
  QVN_REQUIRE_TARGET(target::mc);
  const op_row& r = kOpRows[2];
  for (const char* letter : {"N", "T", "C"}) {
    const char l = *letter;
    const bool conj = l == 'C';
    auto flip = [&](float x) { return conj ? from_bits(bits(x) ^ 0x80000000u) : x; };
    // A side, m = 5 or 13, k = 2.
    for (int64_t m : {5, 13}) {
      const int64_t k = 2, ld = 2 * ((l == 'N' ? m : k) + 1);
      const std::vector<float> a = random_matrix(ld * (l == 'N' ? k : m), 21 + m);
      auto re = [&](int64_t i, int64_t p) { return l == 'N' ? a[2 * i + p * ld] : a[2 * p + i * ld]; };
      auto im = [&](int64_t i, int64_t p) { return flip(l == 'N' ? a[2 * i + 1 + p * ld] : a[2 * p + 1 + i * ld]); };
      const int64_t pld = 8 * pad4(k) + 2;
      const size_t size = (m / 8 + 2) * pld;
      std::vector<float> g[3] = {std::vector<float>(size, kSentinel),
                                 std::vector<float>(size, kSentinel),
                                 std::vector<float>(size, kSentinel)};
      float* sets[3] = {g[0].data(), g[1].data(), g[2].data()};
      ASSERT_EQ(call(r.op10, 256, letter, m, k, a.data(), ld, sets, pld, nullptr), 0);
      auto eight = [](int64_t) { return 8; };
      expect_bits(g[0], expect_a(r.a, m, k, pld, size, re, eight), std::string("A re ") + letter);
      expect_bits(g[1], expect_a(r.a, m, k, pld, size, im, eight), std::string("A im ") + letter);
      expect_bits(g[2],
                  expect_a(r.a, m, k, pld, size,
                           [&](int64_t i, int64_t p) { return re(i, p) + im(i, p); }, eight),
                  std::string("A sum ") + letter);
    }
    // B side, k = 3, n = 5: alpha is not applied.
    {
      const int64_t k = 3, n = 5, ld = 2 * ((l == 'N' ? k : n) + 2);
      const std::vector<float> b = random_matrix(ld * (l == 'N' ? n : k), 33);
      auto re = [&](int64_t p, int64_t j) { return l == 'N' ? b[2 * p + j * ld] : b[2 * j + p * ld]; };
      auto im = [&](int64_t p, int64_t j) { return flip(l == 'N' ? b[2 * p + 1 + j * ld] : b[2 * j + 1 + p * ld]); };
      const int64_t pld = 16;
      const size_t size = 64;
      std::vector<float> g[3] = {std::vector<float>(size, kSentinel),
                                 std::vector<float>(size, kSentinel),
                                 std::vector<float>(size, kSentinel)};
      float* sets[3] = {g[0].data(), g[1].data(), g[2].data()};
      const float alpha[2] = {5, 7};
      ASSERT_EQ(call(r.op11, 256, letter, k, n, b.data(), ld, sets, pld, alpha), 0);
      expect_bits(g[0], expect_b(r.b, k, n, pld, size, re), std::string("B re ") + letter);
      expect_bits(g[1], expect_b(r.b, k, n, pld, size, im), std::string("B im ") + letter);
      expect_bits(g[2],
                  expect_b(r.b, k, n, pld, size,
                           [&](int64_t p, int64_t j) { return re(p, j) + im(p, j); }),
                  std::string("B sum ") + letter);
    }
  }
}

// The avx B example: k = 3, n = 13, alpha 2 + 3i, panel stride 32: columns
// 8 to 11 at float 32, column 12 at float 48 with three zeros per step.
TEST(Sl3OpPack, AvxLeftoverColumnsHalfAPanelApart) {
  QVN_REQUIRE_TARGET(target::avx);
  const int64_t k = 3, n = 13, ld = 6;
  std::vector<float> b(ld * n);
  for (size_t i = 0; i < b.size(); ++i) b[i] = float(i % 7) - 2.0f;
  std::vector<float> g0(96, kSentinel), g1(96, kSentinel);
  float* sets[2] = {g0.data(), g1.data()};
  const float alpha[2] = {2, 3};
  ASSERT_EQ(call(avx::sl3_ko_op11_avx, 4096, "N", k, n, b.data(), ld, sets, 32, alpha), 0);
  auto re = [&](int64_t p, int64_t j) { return b[2 * p + j * ld]; };
  auto im = [&](int64_t p, int64_t j) { return b[2 * p + 1 + j * ld]; };
  for (int64_t p = 0; p < 4; ++p) {
    for (int64_t c = 0; c < 4; ++c) {
      const float w = p < 3 ? 2 * re(p, 8 + c) - 3 * im(p, 8 + c) : 0.0f;
      EXPECT_EQ(g0[32 + 4 * p + c], w) << p << " " << c;
    }
    EXPECT_EQ(g0[48 + 4 * p], p < 3 ? 2 * re(p, 12) - 3 * im(p, 12) : 0.0f) << p;
    EXPECT_EQ(g1[48 + 4 * p], p < 3 ? 3 * re(p, 12) + 2 * im(p, 12) : 0.0f) << p;
    for (int c = 1; c < 4; ++c) EXPECT_EQ(g0[48 + 4 * p + c], 0.0f);
  }
  EXPECT_EQ(g0[64], kSentinel);
}

}  // namespace test_sl3_pack
