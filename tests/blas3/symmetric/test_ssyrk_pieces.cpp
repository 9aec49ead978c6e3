// SSYRK of the avx, mc3 and mc targets: the 4 x 4 direct kernels and the
// blocked kernels against reference programs of their sums (bitwise), the
// splitters against a reference of their part counts and rectangles built
// on the members' own kernels (bitwise), and the variants for accuracy, the
// untouched other triangle and the beta-only paths.
#include "blas3/s/sgemm.h"
#include "sym_test_util.h"

namespace test_ssyrk_pieces {

namespace {

using namespace sym_test;
using qvn::gemm_sig;
using piece = qvn::ssyrk_piece_fn;

struct member {
  target t;
  const char* name;
  int lanes;
  bool mc;
  gemm_sig<float>* gemm;
  qvn::ssyrk_fn* variant;
  piece *split_up, *split_lo, *split2_up, *split2_lo, *blocked, *small;
};
#define MEMBER(t, W, MC)                                                                         \
  member {                                                                                       \
    target::t, "ssyrk_" #t, W, MC, &qvn::t::sgemm_##t, &qvn::t::ssyrk_##t,                       \
        &qvn::t::ssyrk_split_upper_##t, &qvn::t::ssyrk_split_lower_##t,                          \
        &qvn::t::ssyrk_split2_upper_##t, &qvn::t::ssyrk_split2_lower_##t,                        \
        &qvn::t::ssyrk_blocked_##t, &qvn::t::ssyrk_small_##t                                     \
  }
const member kMembers[] = {MEMBER(avx, 8, false), MEMBER(mc3, 4, false), MEMBER(mc, 4, true)};

float final_update(float c, float s, float alpha, float beta) {
  if (beta != 0 && beta != 1) return c * beta + s * alpha;
  if (beta == 1) return alpha == -1 ? c - s : s * alpha + c;
  return s * alpha;
}

// The direct kernel's sums: t(0) apart; W lanes (lane 0 from t(0)) over
// blocks from l = 1 + peel once at least peel + W values follow t(0); the
// mc kernel sums trans N in sequence and peels trans T to a 16-byte
// boundary of A(1, 3).
void small_reference(const member& m, bool upper, bool notrans, int64_t k, float alpha,
                     const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  for (int64_t j = 0; j < 4; ++j)
    for (int64_t i = 0; i < 4; ++i) {
      if (!in_tri(upper, i, j)) continue;
      float& e = c[i + j * ldc];
      if (alpha == 0 || k == 0) {
        e = beta == 0 ? 0.0f : e * beta;
        continue;
      }
      auto t = [&](int64_t l) {
        return notrans ? a[i + l * lda] * a[j + l * lda] : a[l + i * lda] * a[l + j * lda];
      };
      int64_t peel = 0;
      bool seq = false;
      if (m.mc && notrans) seq = true;
      if (m.mc && !notrans) {
        const uintptr_t ad = reinterpret_cast<uintptr_t>(a + 1 + 3 * lda);
        if (ad % 4) seq = true;
        else peel = static_cast<int64_t>((16 - ad % 16) % 16 / 4);
      }
      const int W = m.lanes;
      float s = t(0);
      if (seq || k - 1 < peel + W) {
        for (int64_t l = 1; l < k; ++l) s += t(l);
      } else {
        for (int64_t l = 1; l <= peel; ++l) s += t(l);
        std::vector<float> lane(static_cast<size_t>(W), 0.0f);
        lane[0] = s;
        int64_t l = 1 + peel;
        for (; l + W <= k; l += W)
          for (int q = 0; q < W; ++q) lane[q] += t(l + q);
        s = W == 4 ? (lane[0] + lane[2]) + (lane[1] + lane[3])
                   : ((lane[0] + lane[4]) + (lane[2] + lane[6])) + ((lane[1] + lane[5]) + (lane[3] + lane[7]));
        for (; l < k; ++l) s += t(l);
      }
      e = final_update(e, s, alpha, beta);
    }
}

TEST(SsyrkPieces, DirectKernelsMatchTheirSums) {
  std::vector<float> store(4096);
  float* base = store.data();
  while (reinterpret_cast<uintptr_t>(base) % 16) ++base;
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyrk direct", m.name)) continue;
    for (int64_t k : {1, 4, 5, 8, 9, 10, 23})
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt)
          for (int64_t shift = 0; shift < 4; ++shift)
            for (auto ab : {std::pair<float, float>{-1.0f, 1.0f}, {-1.0000001f, 1.0f}, {0.5f, 0.0f}, {2.0f, -0.5f}}) {
              const int64_t lda = nt ? 4 + shift : k + 1 + shift, ldc = 5;
              float* a = base + shift;
              const std::vector<float> src = wide(lda * (nt ? k : 4), 17 + static_cast<uint32_t>(k));
              std::copy(src.begin(), src.end(), a);
              std::vector<float> c = c_with_nan(up, 4, ldc, 1, 2), cref = c;
              const int64_t four = 4;
              m.small(up ? "U" : "l", nt ? "n" : "T", &four, &k, &ab.first, a, &lda, &ab.second, c.data(), &ldc);
              small_reference(m, up, nt, k, ab.first, a, lda, ab.second, cref.data(), ldc);
              ASSERT_TRUE(same_bits(c, cref)) << m.name << " k " << k << " upper " << up << " notrans "
                                              << nt << " shift " << shift;
            }
  }
}

// The blocked kernel: diagonal blocks of 32 (the lower triangle from the
// bottom right), SGEMM beside them, and in a block per chunk of 72 values
// h*C + alpha*d, d a 4 x 2 tile sum (W lanes by t mod W, folded pairwise,
// then the rest) or a pair sum (single rows next to the diagonal and the
// diagonal itself).
void blocked_reference(const member& m, bool upper, bool notrans, int64_t n, int64_t k, float alpha,
                       const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  if (alpha == 0 || k == 0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i)
        if (in_tri(upper, i, j)) c[i + j * ldc] = beta == 0 ? 0.0f : c[i + j * ldc] * beta;
    return;
  }
  auto op = [&](int64_t i, int64_t t) { return notrans ? a[i + t * lda] : a[t + i * lda]; };
  auto block = [&](int64_t s, int64_t nb) {
    for (int64_t k0 = 0; k0 < k; k0 += 72) {
      const int64_t kc = std::min<int64_t>(72, k - k0);
      const float h = k0 == 0 ? beta : 1.0f;
      for (int64_t cc = 0; cc < nb; ++cc)
        for (int64_t r = 0; r < nb; ++r) {
          if (!in_tri(upper, r, cc)) continue;
          bool tile;
          if (upper) {
            // Pairs from the right; rows below 4*floor((right - 1)/4) in tiles.
            const int64_t right = (nb - 1 - cc) % 2 == 0 ? cc : cc + 1;
            tile = !(nb % 2 == 1 && cc == 0) && r < 4 * ((right - 1) / 4);
          } else {
            const int64_t left = cc - cc % 2, q = nb - 1 - left;
            tile = !(nb % 2 == 1 && cc == nb - 1) && r >= left + 1 + q % 4;
          }
          auto p = [&](int64_t t) { return op(s + r, k0 + t) * op(s + cc, k0 + t); };
          float d;
          if (tile) {
            std::vector<float> lane(static_cast<size_t>(m.lanes), 0.0f);
            const int64_t v = kc - kc % m.lanes;
            for (int64_t t = 0; t < v; ++t) lane[t % m.lanes] += p(t);
            for (int w = m.lanes / 2; w >= 1; w /= 2)
              for (int l = 0; l < w; ++l) lane[l] += lane[l + w];
            d = lane[0];
            for (int64_t t = v; t < kc; ++t) d += p(t);
          } else {
            // Pair sums: four lanes over the groups of eight (lane q the
            // pair 2q, 2q + 1), folded (l0 + l2) + (l1 + l3); then the
            // other pairs one at a time and an odd last product.
            int64_t t = 0;
            bool have = false;
            d = 0.0f;
            if (kc >= 8) {
              float lane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
              for (; t + 8 <= kc; t += 8)
                for (int q = 0; q < 4; ++q) lane[q] += p(t + 2 * q) + p(t + 2 * q + 1);
              d = (lane[0] + lane[2]) + (lane[1] + lane[3]);
              have = true;
            }
            for (; t + 2 <= kc; t += 2) {
              d = have ? d + (p(t) + p(t + 1)) : p(t) + p(t + 1);
              have = true;
            }
            if (t < kc) d = have ? d + p(t) : p(t);
          }
          float& e = c[s + r + (s + cc) * ldc];
          e = h == 0 ? alpha * d : h * e + alpha * d;
        }
    }
  };
  const char* ta = notrans ? "N" : "T";
  const char* tb = notrans ? "T" : "N";
  auto at = [&](int64_t i) { return notrans ? a + i : a + i * lda; };
  if (upper) {
    for (int64_t s = 0; s < n; s += 32) {
      const int64_t nb = std::min<int64_t>(32, n - s);
      if (s > 0) m.gemm(ta, tb, &s, &nb, &k, &alpha, a, &lda, at(s), &lda, &beta, c + s * ldc, &ldc);
      block(s, nb);
    }
  } else {
    for (int64_t e = n; e > 0; e -= 32) {
      const int64_t s = std::max<int64_t>(0, e - 32), nb = e - s, r = n - e;
      block(s, nb);
      if (r > 0) m.gemm(ta, tb, &r, &nb, &k, &alpha, at(e), &lda, at(s), &lda, &beta, c + e + s * ldc, &ldc);
    }
  }
}

// The splitters: part counts from the tables of level, triangle and trans
// (mc: 5 and 3 at the first level, 6 and 4 at the second), parts of
// 4*floor(floor(n/p)/4), a part of exactly 4 (the whole problem or the last
// part) to the direct kernel, n < 4p to the next stage whole.
int64_t count(const member& m, int level, bool upper, bool notrans, int64_t n) {
  if (m.mc) return level == 0 ? (upper ? 3 : 5) : (upper ? 4 : 6);
  static const std::vector<int64_t> t[2][2][2] = {
      {{{100, 400, 900, 1999, 4000}, {100, 300, 600, 999, 4999}}, {{128, 512, 800, 3999}, {199, 512, 799, 1999}}},
      {{{63, 99, 127, 200, 600}, {64, 100, 100, 200, 600}}, {{32, 99, 127, 256, 748}, {63, 127, 127, 256, 600}}}};
  const auto& b = t[level][upper][notrans];
  for (size_t i = 0; i < b.size(); ++i)
    if (n <= b[i]) return static_cast<int64_t>(i) + 1;
  return static_cast<int64_t>(b.size()) + 1;
}

void split_reference(const member& m, int level, bool upper, const char* trans, int64_t n, int64_t k,
                     float alpha, const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  const bool notrans = (trans[0] & ~0x20) == 'N';
  const char* uplo = upper ? "U" : "L";
  auto next = [&](int64_t w, const float* ap, float* cp) {
    if (level == 0) split_reference(m, 1, upper, trans, w, k, alpha, ap, lda, beta, cp, ldc);
    else m.blocked(uplo, trans, &w, &k, &alpha, ap, &lda, &beta, cp, &ldc);
  };
  const int64_t p = count(m, level, upper, notrans, n), w = n / p / 4 * 4;
  if (n == 4) return m.small(uplo, trans, &n, &k, &alpha, a, &lda, &beta, c, &ldc);
  if (n < 4 * p) return next(n, a, c);
  const int64_t d = notrans ? w : w * lda;
  const char* l2 = notrans ? "C" : "N";
  for (int64_t i = 0; i + 1 < p; ++i) {
    next(w, a + i * d, c + i * w * (1 + ldc));
    int64_t t = (i + 1) * w, r = i + 2 == p ? n - t : w, rest = n - t;
    if (!upper) m.gemm(trans, l2, &r, &t, &k, &alpha, a + (i + 1) * d, &lda, a, &lda, &beta, c + t, &ldc);
    else if (m.mc && level == 0)
      m.gemm(trans, l2, &w, &rest, &k, &alpha, a + i * d, &lda, a + (i + 1) * d, &lda, &beta, c + i * w + t * ldc, &ldc);
    else m.gemm(trans, l2, &t, &r, &k, &alpha, a, &lda, a + (i + 1) * d, &lda, &beta, c + t * ldc, &ldc);
  }
  int64_t last = n - (p - 1) * w;
  float* cl = c + (p - 1) * w * (1 + ldc);
  if (last == 4) m.small(uplo, trans, &last, &k, &alpha, a + (p - 1) * d, &lda, &beta, cl, &ldc);
  else next(last, a + (p - 1) * d, cl);
}

struct shape {
  int64_t n, k;
  float alpha, beta;
};
// Across the kernels' blocks (32, 33, 40) and chunks (72, 73), the direct
// kernel at n = 4 and n = 20 (last part 4 on mc), the mc worked sizes
// (23, 30), and the splitters' thresholds of both levels.
const shape kShapes[] = {{3, 5, 1.0f, 0.0f},     {4, 9, -1.0f, 1.0f},   {20, 3, 0.5f, 2.0f},
                         {23, 73, -1.0f, 1.0f},  {30, 72, 1.5f, -1.0f}, {33, 10, -1.0f, 1.0f},
                         {40, 100, -1.0f, 0.5f}, {101, 7, 1.0f, 1.0f},  {129, 20, -1.0f, 1.0f},
                         {513, 3, -1.0f, 0.0f},  {0, 5, 1.0f, 1.0f}};

TEST(SsyrkPieces, BlockedKernelsSplittersAndVariants) {
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyrk pieces", m.name)) continue;
    for (const shape& s : kShapes)
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt) {
          SCOPED_TRACE(::testing::Message() << m.name << " n " << s.n << " k " << s.k << " upper " << up
                                            << " notrans " << nt);
          const int64_t n = s.n, k = s.k, lda = (nt ? n : k) + 2, ldc = n + 1;
          const std::vector<float> a = wide(lda * (nt ? k : n) + 1, 3 + static_cast<uint32_t>(n));
          const std::vector<float> c0 = c_with_nan(up, n, ldc, 1, 4 + static_cast<uint32_t>(k));
          const char* trans = nt ? "N" : (s.n % 2 ? "c" : "T");
          if (n <= 200) {
            std::vector<float> c = c0, cref = c0;
            m.blocked(up ? "U" : "L", trans, &n, &k, &s.alpha, a.data(), &lda, &s.beta, c.data(), &ldc);
            blocked_reference(m, up, nt, n, k, s.alpha, a.data(), lda, s.beta, cref.data(), ldc);
            EXPECT_TRUE(same_bits(c, cref)) << "blocked kernel";
          }
          std::vector<float> c = c0, cref = c0;
          m.variant(up ? "u" : "L", trans, &n, &k, &s.alpha, a.data(), &lda, &s.beta, c.data(), &ldc, 1, 1);
          if (n > 0) split_reference(m, 0, up, trans, n, k, s.alpha, a.data(), lda, s.beta, cref.data(), ldc);
          EXPECT_TRUE(same_bits(c, cref)) << "splitters";
          EXPECT_TRUE(outside_kept(up, n, ldc, 1, c0, c));
          EXPECT_TRUE(real_accurate(up, nt, n, k, s.alpha, a, lda, nullptr, 0, s.beta, c0, c, ldc));
        }
    // k = 0 goes to the blocked kernel: beta alone on the triangle.
    for (int up = 0; up < 2; ++up) {
      const int64_t n = 50, k = 0, ldc = 50;
      const float alpha = 1.0f, beta = 0.5f;
      std::vector<float> c = c_with_nan(up, n, ldc, 1, 8);
      const std::vector<float> c0 = c;
      m.variant(up ? "U" : "L", "N", &n, &k, &alpha, nullptr, &n, &beta, c.data(), &ldc, 1, 1);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i)
          ASSERT_TRUE(same_bits(c[i + j * ldc], in_tri(up, i, j) ? c0[i + j * ldc] * 0.5f : c0[i + j * ldc]));
    }
  }
}

}  // namespace

#undef MEMBER

}  // namespace test_ssyrk_pieces
