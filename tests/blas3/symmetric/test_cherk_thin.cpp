// CHERK of the avx, mc3 and mc targets: the direct kernels against a
// reference program of their tiles, chunks and sums (bitwise, with A on a
// 16-byte boundary, 8 and 4 bytes past one), the splitters against a
// reference of their parts and rectangles built on the members' own kernel
// and CGEMM (bitwise), and the variants for accuracy, the untouched other
// triangle and the zero imaginary parts of the diagonal.
#include "blas3/c/cgemm.h"
#include "sym_test_util.h"

namespace test_cherk_thin {

namespace {

using namespace sym_test;

enum class kind { mc3, mc, avx };
struct member {
  target t;
  const char* name;
  kind kd;
  qvn::cherk_fn* variant;
  qvn::ssyrk_piece_fn* small;
  qvn::gemm_sig<float>* cgemm;
};
const member kMembers[] = {
    {target::mc, "cherk_mc", kind::mc, &qvn::mc::cherk_mc, &qvn::mc::cherk_small_mc, &qvn::mc::cgemm_mc},
    {target::mc3, "cherk_mc3", kind::mc3, &qvn::mc3::cherk_mc3, &qvn::mc3::cherk_small_mc3, &qvn::mc3::cgemm_mc3},
    {target::avx, "cherk_avx", kind::avx, &qvn::avx::cherk_avx, &qvn::avx::cherk_small_avx, &qvn::avx::cgemm_avx},
};

struct cx {
  float re, im;
};
cx add(cx u, cx v) { return {u.re + v.re, u.im + v.im}; }
cx cmul(const float* u, const float* v) {  // conj(u)*v
  return {u[0] * v[0] + u[1] * v[1], u[0] * v[1] - u[1] * v[0]};
}

void scale(bool upper, int64_t n, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_tri(upper, i, j)) continue;
      float* e = c + 2 * (i + j * ldc);
      if (beta == 0) e[0] = e[1] = 0;
      else if (i == j) e[0] = beta * e[0], e[1] = 0;
      else e[0] *= beta, e[1] *= beta;
    }
}

// One chunk's sum. Trans N and trans C lower: E/O over blocks of 8, then
// leftover pairs, then one last product; trans C upper: eight real lanes on
// the diagonal, four complex lanes off it. The mc kernel's trans C sums: the
// column of the larger of i and j on a 16-byte boundary keeps the rule, 8
// bytes past one takes t_0 alone as the start and blocks from position 1
// (when a full block follows), anything else sums in order from t_0.
// The avx kernel: trans N and trans C lower off the diagonal four sums, step
// m adding t(8m + q) then t(8m + 4 + q) to sum q, then (P0 + P2) + (P1 + P3);
// trans C upper off the diagonal and lower on it eight sums by t(8m + q),
// folded q with q + 4, then (r0 + r2) + (r1 + r3); trans C upper diagonal
// the same over steps of 16, lane q = sum of t(16m + q) + sum of t(16m + 8 +
// q); the rest one by one.
cx chunk_avx(bool nt, bool upper, bool diag, const std::vector<cx>& t) {
  const int64_t L = static_cast<int64_t>(t.size());
  cx s{0, 0};
  int64_t p = 0;
  if (nt || (!upper && !diag)) {
    cx P[4] = {};
    for (; p + 8 <= L; p += 8)
      for (int h = 0; h < 8; h += 4)
        for (int q = 0; q < 4; ++q) P[q] = add(P[q], t[p + h + q]);
    s = add(add(P[0], P[2]), add(P[1], P[3]));
  } else {
    const int64_t st = upper && diag ? 16 : 8;
    cx lane[8] = {}, hi[8] = {};
    for (; p + st <= L; p += st)
      for (int q = 0; q < 8; ++q) {
        lane[q] = add(lane[q], t[p + q]);
        if (st == 16) hi[q] = add(hi[q], t[p + 8 + q]);
      }
    if (st == 16)
      for (int q = 0; q < 8; ++q) lane[q] = add(lane[q], hi[q]);
    cx r[4];
    for (int q = 0; q < 4; ++q) r[q] = add(lane[q], lane[q + 4]);
    s = add(add(r[0], r[2]), add(r[1], r[3]));
  }
  for (; p < L; ++p) s = add(s, t[p]);
  return s;
}

cx chunk(kind kd, bool nt, bool upper, bool diag, const std::vector<cx>& t, uintptr_t addr) {
  if (kd == kind::avx) return chunk_avx(nt, upper, diag, t);
  const int64_t L = static_cast<int64_t>(t.size());
  const int form = nt || !upper ? 0 : diag ? 1 : 2;
  const int64_t bs = form == 2 ? 4 : 8;
  int64_t p = 0;
  if (!nt && kd == kind::mc) {
    const bool keep = L >= bs && addr % 16 == 0, shift = L - 1 >= bs && addr % 16 == 8;
    if (!keep && !shift) {
      cx s = t[0];
      for (int64_t q = 1; q < L; ++q) s = add(s, t[q]);
      return s;
    }
    if (shift) p = 1;
  }
  cx s{0, 0};
  if (form == 0) {
    cx e = p ? t[0] : cx{0, 0}, o{0, 0};
    if (L - p >= 8) {
      for (; p + 8 <= L; p += 8) {
        e = add(add(add(add(e, t[p]), t[p + 2]), t[p + 4]), t[p + 6]);
        o = add(add(add(add(o, t[p + 1]), t[p + 3]), t[p + 5]), t[p + 7]);
      }
      s = add(e, o);
    }
    if (L - p >= 2) {
      e = s, o = {0, 0};
      for (; p + 2 <= L; p += 2) e = add(e, t[p]), o = add(o, t[p + 1]);
      s = add(e, o);
    }
    if (p < L) s = add(s, t[p]);
    return s;
  }
  if (L - p >= bs) {
    std::vector<cx> lane(static_cast<size_t>(bs), cx{0, 0});
    if (p) lane[0] = t[0];
    for (; p + bs <= L; p += bs)
      for (int64_t q = 0; q < bs; ++q) lane[q] = add(lane[q], t[p + q]);
    if (form == 1)
      s.re = ((lane[0].re + lane[4].re) + (lane[2].re + lane[6].re)) + ((lane[1].re + lane[5].re) + (lane[3].re + lane[7].re));
    else
      s = add(add(lane[0], lane[2]), add(lane[1], lane[3]));
  }
  for (; p < L; ++p) s.re += t[p].re, s.im += t[p].im;
  return s;
}

void small_reference(const member& m, bool upper, bool nt, int64_t n, int64_t k, float alpha, const float* a,
                     int64_t lda, float beta, float* c, int64_t ldc) {
  if (n == 0 || ((alpha == 0 || k == 0) && beta == 1)) return;
  if (alpha == 0 || beta != 1) scale(upper, n, beta, c, ldc);
  if (alpha == 0) return;
  const float ac[2] = {alpha, 0}, one[2] = {1, 0};
  const int64_t sixteen = 16;
  for (int64_t off = 0; off < n; off += 16) {
    const int64_t end = std::min(off + 16, n);
    for (int64_t l0 = 0; l0 < k; l0 += 48) {
      const int64_t L = std::min<int64_t>(48, k - l0);
      for (int64_t j = off; j < end; ++j)
        for (int64_t i = off; i < end; ++i) {
          if (!in_tri(upper, i, j)) continue;
          std::vector<cx> t;
          for (int64_t l = l0; l < l0 + L; ++l)
            t.push_back(nt ? cmul(a + 2 * (j + l * lda), a + 2 * (i + l * lda))
                           : cmul(a + 2 * (l + i * lda), a + 2 * (l + j * lda)));
          const cx s = chunk(m.kd, nt, upper, i == j, t, reinterpret_cast<uintptr_t>(a + 2 * (l0 + std::max(i, j) * lda)));
          float* e = c + 2 * (i + j * ldc);
          if (i == j) e[0] = m.kd == kind::avx ? e[0] + alpha * s.re : alpha * s.re + e[0], e[1] = 0;
          else e[0] += alpha * s.re, e[1] += alpha * s.im;
        }
    }
    if (n > off + 16) {
      const int64_t rest = n - end;
      const float* ao = nt ? a + 2 * off : a + 2 * off * lda;
      const float* ae = nt ? a + 2 * end : a + 2 * end * lda;
      if (upper)
        m.cgemm(nt ? "N" : "C", nt ? "C" : "N", &sixteen, &rest, &k, ac, ao, &lda, ae, &lda, one, c + 2 * (off + end * ldc), &ldc);
      else
        m.cgemm(nt ? "N" : "C", nt ? "C" : "N", &rest, &sixteen, &k, ac, ae, &lda, ao, &lda, one, c + 2 * (end + off * ldc), &ldc);
    }
  }
}

// The splitters: five parts of 4*floor(n/20) (n = 4 to the kernel, n < 20
// to the second level whole), then pieces of 96; rectangles by cgemm_mc with
// (alpha, 0) and (beta, 0).
void split_reference(const member& m, int level, bool upper, const char* trans, int64_t n, int64_t k, float alpha,
                     const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  const bool nt = (trans[0] & ~0x20) == 'N';
  const char* uplo = upper ? "U" : "L";
  auto kernel = [&](int64_t w, int64_t p) {
    m.small(uplo, trans, &w, &k, &alpha, nt ? a + 2 * p : a + 2 * p * lda, &lda, &beta,
                            c + 2 * p * (1 + ldc), &ldc);
  };
  auto down = [&](int64_t w, int64_t p) {
    if (level == 0) split_reference(m, 1, upper, trans, w, k, alpha, nt ? a + 2 * p : a + 2 * p * lda, lda, beta, c + 2 * p * (1 + ldc), ldc);
    else kernel(w, p);
  };
  const float ac[2] = {alpha, 0}, bc[2] = {beta, 0};
  auto rect = [&](int64_t t, int64_t h) {
    const float* at = nt ? a + 2 * t : a + 2 * t * lda;
    if (upper) m.cgemm(trans, nt ? "C" : "N", &t, &h, &k, ac, a, &lda, at, &lda, bc, c + 2 * t * ldc, &ldc);
    else m.cgemm(trans, nt ? "C" : "N", &h, &t, &k, ac, at, &lda, a, &lda, bc, c + 2 * t, &ldc);
  };
  if (n == 4) return kernel(4, 0);
  if (level == 0) {
    if (n < 20) return split_reference(m, 1, upper, trans, n, k, alpha, a, lda, beta, c, ldc);
    const int64_t w = 4 * (n / 20), r = n - 4 * w;
    for (int64_t i = 0; i < 4; ++i) down(w, i * w), rect((i + 1) * w, i < 3 ? w : r);
    return r == 4 ? kernel(4, 4 * w) : down(r, 4 * w);
  }
  if (n < 96) return kernel(n, 0);
  const int64_t nb = (n + 95) / 96;
  for (int64_t i = 0; i + 1 < nb; ++i) kernel(96, 96 * i), rect(96 * (i + 1), i + 2 < nb ? 96 : n - 96 * (i + 1));
  kernel(n - 96 * (nb - 1), 96 * (nb - 1));
}

TEST(CherkThin, DirectKernelsMatchTheirSumsAtEveryPlacement) {
  std::vector<float> store(2 * 60 * 40 + 16);
  float* base = store.data();
  while (reinterpret_cast<uintptr_t>(base) % 16) ++base;
  for (const member& m : kMembers) {
  if (!qvn_test::can_run_case(m.t, "cherk direct", m.name)) continue;
  for (int64_t k : {1, 2, 7, 8, 9, 15, 16, 49})
    for (int64_t n : {5, 17})
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt)
          // A 0, 4 and 8 bytes past a 16-byte boundary with an even lda, and
          // on one with an odd lda: then the mc kernel's columns alternate
          // between blocks from position 0 and from position 1.
          for (auto place : {std::pair<int64_t, int64_t>{0, 0}, {1, 0}, {2, 0}, {0, 1}})
            for (float beta : {1.0f, 0.0f, -0.5f}) {
              const int64_t shift = place.first;
              const int64_t lda = (nt ? n + 1 : k + (k % 2 ? 1 : 0)) + place.second;
              float* a = base + shift;
              const std::vector<float> src = wide(2 * lda * (nt ? k : n), 5 + static_cast<uint32_t>(k));
              std::copy(src.begin(), src.end(), a);
              const int64_t ldc = n + 1;
              std::vector<float> c = c_with_nan(up, n, ldc, 2, 3), cref = c;
              const float alpha = -1.0f;
              m.small(up ? "u" : "L", nt ? "n" : "C", &n, &k, &alpha, a, &lda, &beta, c.data(), &ldc);
              small_reference(m, up, nt, n, k, alpha, a, lda, beta, cref.data(), ldc);
              ASSERT_TRUE(same_bits(c, cref)) << m.name << " n " << n << " k " << k << " upper " << up << " notrans " << nt
                                              << " shift " << shift << " beta " << beta;
            }
  }
}

TEST(CherkThin, SplittersAndVariants) {
  struct shape {
    int64_t n, k;
    float alpha, beta;
  };
  // n 4 and 19 (no split), 20 (five parts of 4), 39 (4, 4, 4, 4, 23), 97
  // (96 + 1 at the second level), 479 (parts of 92 and 111 = 96 + 15).
  const shape shapes[] = {{4, 3, -1.0f, 1.0f}, {19, 9, 1.0f, 0.0f}, {20, 5, -1.0f, 1.0f},
                          {39, 10, 0.5f, 2.0f}, {97, 4, -1.0f, 1.0f}, {479, 3, -1.0f, 1.0f},
                          {30, 0, 1.0f, 0.5f}};
  for (const member& m : kMembers) {
  if (!qvn_test::can_run_case(m.t, "cherk splitters", m.name)) continue;
  for (const shape& s : shapes)
    for (int up = 0; up < 2; ++up)
      for (int nt = 0; nt < 2; ++nt) {
        SCOPED_TRACE(::testing::Message() << m.name << " n " << s.n << " k " << s.k << " upper " << up << " notrans " << nt);
        const int64_t n = s.n, k = s.k, lda = (nt ? n : k) + 1, ldc = n + 1;
        const std::vector<float> a = wide(2 * lda * std::max<int64_t>(nt ? k : n, 1), 7);
        const std::vector<float> c0 = c_with_nan(up, n, ldc, 2, 11);
        std::vector<float> c = c0, cref = c0;
        const char* trans = nt ? "N" : "c";
        m.variant(up ? "U" : "l", trans, &n, &k, &s.alpha, a.data(), &lda, &s.beta, c.data(), &ldc, 1, 1);
        if (k == 0) small_reference(m, up, nt, n, k, s.alpha, a.data(), lda, s.beta, cref.data(), ldc);
        else split_reference(m, 0, up, trans, n, k, s.alpha, a.data(), lda, s.beta, cref.data(), ldc);
        EXPECT_TRUE(same_bits(c, cref));
        EXPECT_TRUE(outside_kept(up, n, ldc, 2, c0, c));
        if (n <= 100) {
          // Accuracy, with the diagonal's imaginary parts exactly zero.
          const long double eps = std::numeric_limits<float>::epsilon();
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < n; ++i) {
              if (!in_tri(up, i, j)) continue;
              long double re = 0, im = 0, mag = 0;
              for (int64_t l = 0; l < k; ++l) {
                const float* x = nt ? &a[2 * (i + l * lda)] : &a[2 * (l + j * lda)];  // x*conj(y)
                const float* y = nt ? &a[2 * (j + l * lda)] : &a[2 * (l + i * lda)];
                re += (long double)x[0] * y[0] + (long double)x[1] * y[1];
                im += (long double)x[1] * y[0] - (long double)x[0] * y[1];
                mag += std::fabs((long double)x[0]) * (std::fabs(y[0]) + std::fabs(y[1])) +
                       std::fabs((long double)x[1]) * (std::fabs(y[0]) + std::fabs(y[1]));
              }
              const float* c0e = &c0[2 * (i + j * ldc)];
              long double rr = s.alpha * re + (s.beta == 0 ? 0 : (long double)s.beta * c0e[0]);
              long double ri = i == j ? 0 : s.alpha * im + (s.beta == 0 ? 0 : (long double)s.beta * c0e[1]);
              const long double tol = (k + 6) * eps * (std::fabs(s.alpha) * mag + std::fabs(s.beta) * (std::fabs(c0e[0]) + std::fabs(c0e[1])));
              const float* g = &c[2 * (i + j * ldc)];
              ASSERT_LE(std::fabs(g[0] - rr), tol);
              ASSERT_LE(std::fabs(g[1] - ri), tol);
              if (i == j) {
                ASSERT_TRUE(same_bits(g[1], 0.0f));
              }
            }
        }
      }
  }
}

}  // namespace

}  // namespace test_cherk_thin
