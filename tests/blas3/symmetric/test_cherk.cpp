// CHERK members of the def target and the reproducible mode: the blocked
// road and the direct kernels against reference programs of their orders
// (bitwise), long-double accuracy, the zero imaginary parts of the diagonal,
// the untouched other triangle and the fallback without a work buffer.
#include "blas3/c/cgemm.h"
#include "runtime/mem.h"
#include "sym_test_util.h"

namespace test_cherk {

namespace {

using namespace sym_test;
using qvn::gemm_sig;

struct member {
  target t;
  const char* name;
  qvn::cherk_fn* fn;
  qvn::cherk_fn* small;
  gemm_sig<float>* gemm;
  bool aligned;  // the direct kernel's trans C sums start at a 16-byte boundary
};
const member kMembers[] = {
    {target::def, "cherk_def", &qvn::def::cherk_def, &qvn::def::cherk_small_def,
     &qvn::def::cgemm_def, true},
    {target::cbwr, "cherk_cbwr", &qvn::cbwr::cherk_cbwr, &qvn::cbwr::cherk_small_cbwr,
     &qvn::cbwr::cgemm_cbwr, false},
};

struct cx {
  float re, im;
};
cx at(const std::vector<float>& x, int64_t ld, int64_t i, int64_t j) {
  return {x[2 * (i + j * ld)], x[2 * (i + j * ld) + 1]};
}
cx operator+(cx u, cx v) { return {u.re + v.re, u.im + v.im}; }
cx cj_mul(cx x, cx y) { return {x.re * y.re + x.im * y.im, x.re * y.im - x.im * y.re}; }

void scale_tri(bool upper, int64_t n, float beta, float* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_tri(upper, i, j)) continue;
      float* e = c + 2 * (i + j * ldc);
      if (beta == 0) e[0] = e[1] = 0.0f;
      else if (i == j) e[0] = beta * e[0], e[1] = 0.0f;
      else e[0] *= beta, e[1] *= beta;
    }
}

// The blocked road: the triangle scaled once (unless beta is 1), then per
// diagonal block (128 for trans N, 64 for trans C) the CGEMM square with
// beta 0 merged into the triangle (diagonal: real parts added, imaginary
// part 0), then the rectangle beside it by CGEMM with beta 1.
void blocked_reference(gemm_sig<float>* gemm, bool upper, bool notrans, int64_t n, int64_t k,
                       float alpha, const float* a, int64_t lda, float beta, float* c,
                       int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  if (alpha == 0 || beta != 1) scale_tri(upper, n, beta, c, ldc);
  if (alpha == 0) return;
  const int64_t bk = notrans ? 128 : 64, ldw = 128;
  const float za[2] = {alpha, 0}, zero[2] = {0, 0}, one[2] = {1, 0};
  std::vector<float> w(2 * 128 * 128);
  auto op = [&](int64_t p) { return notrans ? a + 2 * p : a + 2 * p * lda; };
  const char* ta = notrans ? "N" : "C";
  const char* tb = notrans ? "C" : "N";
  for (int64_t d = 0; d < n; d += bk) {
    const int64_t nb = std::min(bk, n - d), r = n - d - nb;
    gemm(ta, tb, &nb, &nb, &k, za, op(d), &lda, op(d), &lda, zero, w.data(), &ldw);
    for (int64_t j = 0; j < nb; ++j)
      for (int64_t i = 0; i < nb; ++i) {
        if (!in_tri(upper, i, j)) continue;
        float* e = c + 2 * (d + i + (d + j) * ldc);
        e[0] += w[2 * (i + j * ldw)];
        e[1] = i == j ? 0.0f : e[1] + w[2 * (i + j * ldw) + 1];
      }
    if (upper)
      gemm(ta, tb, &nb, &r, &k, za, op(d), &lda, op(d + nb), &lda, one, c + 2 * (d + (d + nb) * ldc), &ldc);
    else
      gemm(ta, tb, &r, &nb, &k, za, op(d + nb), &lda, op(d), &lda, one, c + 2 * (d + nb + d * ldc), &ldc);
  }
}

// The trans C dot product of the direct kernels: even and odd positions in
// two sums over blocks of eight, then leftover pairs, then one leftover
// term; the def kernel starts its blocks at a 16-byte boundary of y and sums
// in sequence when it cannot.
cx dot(const float* x, const float* y, int64_t k, bool aligned) {
  auto t = [&](int64_t l) { return cj_mul({x[2 * l], x[2 * l + 1]}, {y[2 * l], y[2 * l + 1]}); };
  cx e{0, 0}, o{0, 0}, s{0, 0};
  int64_t p = 0;
  const uintptr_t off = reinterpret_cast<uintptr_t>(y) % 16;
  if (aligned && !((k >= 8 && off == 0) || (k >= 9 && off == 8))) {
    if (k == 0) return s;
    s = t(0);
    for (int64_t l = 1; l < k; ++l) s = s + t(l);
    return s;
  }
  if (aligned && off == 8) e = t(0), p = 1;
  if (k - p >= 8) {
    for (; p + 8 <= k; p += 8) {
      e = (((e + t(p)) + t(p + 2)) + t(p + 4)) + t(p + 6);
      o = (((o + t(p + 1)) + t(p + 3)) + t(p + 5)) + t(p + 7);
    }
    s = e + o;
  }
  if (k - p >= 2) {
    e = s, o = {0, 0};
    for (; p + 2 <= k; p += 2) e = e + t(p), o = o + t(p + 1);
    s = e + o;
  }
  if (p < k) s = s + t(p);
  return s;
}

// The direct kernels, column by column in the classic order.
void small_reference(bool aligned, bool upper, bool notrans, int64_t n, int64_t k, float alpha,
                     const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  if (alpha == 0) return scale_tri(upper, n, beta, c, ldc);
  for (int64_t j = 0; j < n; ++j) {
    const int64_t i0 = upper ? 0 : j, i1 = upper ? j + 1 : n;
    float* cj = c + 2 * j * ldc;
    if (notrans) {
      for (int64_t i = i0; i < i1; ++i) {
        if (beta == 0) cj[2 * i] = cj[2 * i + 1] = 0;
        else if (i == j) cj[2 * i] = beta == 1 ? cj[2 * i] : beta * cj[2 * i], cj[2 * i + 1] = 0;
        else if (beta != 1) cj[2 * i] *= beta, cj[2 * i + 1] *= beta;
      }
      for (int64_t l = 0; l < k; ++l) {
        const float* al = a + 2 * l * lda;
        if (al[2 * j] == 0 && al[2 * j + 1] == 0) continue;
        const cx t{alpha * al[2 * j], alpha * -al[2 * j + 1]};
        for (int64_t i = i0; i < i1; ++i) {
          const cx x{al[2 * i], al[2 * i + 1]};
          const cx p{t.re * x.re - t.im * x.im, t.re * x.im + t.im * x.re};
          if (i == j) cj[2 * i] += p.re, cj[2 * i + 1] = 0;
          else cj[2 * i] += p.re, cj[2 * i + 1] += p.im;
        }
      }
    } else {
      const float* y = a + 2 * j * lda;
      float r = 0;
      for (int64_t l = 0; l < k; ++l) r = r + (y[2 * l] * y[2 * l] + y[2 * l + 1] * y[2 * l + 1]);
      r = alpha * r;
      if (beta != 0) r = cj[2 * j] * beta + r;
      cj[2 * j] = r, cj[2 * j + 1] = 0;
      for (int64_t i = i0; i < i1; ++i) {
        if (i == j) continue;
        const cx s = dot(a + 2 * i * lda, y, k, aligned);
        if (beta != 0) cj[2 * i] = cj[2 * i] * beta + alpha * s.re, cj[2 * i + 1] = cj[2 * i + 1] * beta + alpha * s.im;
        else cj[2 * i] = alpha * s.re, cj[2 * i + 1] = alpha * s.im;
      }
    }
  }
}

::testing::AssertionResult accurate(bool upper, bool notrans, int64_t n, int64_t k, float alpha,
                                    const std::vector<float>& a, int64_t lda, float beta,
                                    const std::vector<float>& c0, const std::vector<float>& c,
                                    int64_t ldc) {
  const long double eps = std::numeric_limits<float>::epsilon();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_tri(upper, i, j)) continue;
      long double sr = 0, si = 0, mag = 0;
      for (int64_t l = 0; l < k; ++l) {
        const cx u = notrans ? at(a, lda, i, l) : at(a, lda, l, j);  // u * conj(v)
        const cx v = notrans ? at(a, lda, j, l) : at(a, lda, l, i);
        sr += (long double)u.re * v.re + (long double)u.im * v.im;
        si += (long double)u.im * v.re - (long double)u.re * v.im;
        mag += std::fabs((long double)u.re) * std::fabs(v.re) + std::fabs((long double)u.im) * std::fabs(v.im) +
               std::fabs((long double)u.im) * std::fabs(v.re) + std::fabs((long double)u.re) * std::fabs(v.im);
      }
      const cx c0e = at(c0, ldc, i, j);
      long double rr = alpha * sr, ri = i == j ? 0 : alpha * si, m = std::fabs(alpha) * mag;
      if (beta != 0) {
        rr += (long double)beta * c0e.re;
        if (i != j) ri += (long double)beta * c0e.im;
        m += std::fabs((long double)beta) * (std::fabs(c0e.re) + std::fabs(c0e.im));
      }
      const cx g = at(c, ldc, i, j);
      const long double tol = (k + 6) * eps * m + 1e-30L;
      if (!(std::fabs(g.re - rr) <= tol && std::fabs(g.im - ri) <= tol))
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") off";
      if (i == j && !same_bits(g.im, 0.0f))
        return ::testing::AssertionFailure() << "diagonal (" << i << ") keeps an imaginary part";
    }
  return ::testing::AssertionSuccess();
}

struct shape {
  int64_t n, k;
  float alpha, beta;
};
// Across both block widths (64, 128) and the direct kernels' sum forms
// (k below 8, 8, 9 and beyond, odd leftovers).
const shape kShapes[] = {{1, 1, 0.5f, 2.0f}, {7, 4, -1.0f, 1.0f}, {65, 11, -1.0f, 1.0f},
                         {129, 20, 0.75f, 0.0f}, {40, 9, 1.0f, -0.5f}, {3, 0, 2.0f, 0.5f}};

TEST(Cherk, MembersAndDirectKernelsMatchTheirOrder) {
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "cherk", m.name)) continue;
    for (const shape& s : kShapes)
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt)
          for (int direct = 0; direct < 2; ++direct) {
            SCOPED_TRACE(::testing::Message() << m.name << (direct ? " direct" : "") << " n " << s.n
                                              << " k " << s.k << " upper " << up << " notrans " << nt);
            const int64_t n = s.n, k = s.k, lda = (nt ? n : k) + 1, ldc = n + 1;
            const std::vector<float> a = wide(2 * lda * (nt ? std::max<int64_t>(k, 1) : n), 21 + static_cast<uint32_t>(n));
            const std::vector<float> c0 = c_with_nan(up, n, ldc, 2, 9 + static_cast<uint32_t>(k));
            std::vector<float> c = c0, cref = c0;
            const float* ap = a.data();
            (direct ? m.small : m.fn)(up ? "u" : "L", nt ? "N" : "c", &n, &k, &s.alpha, ap, &lda, &s.beta,
                                      c.data(), &ldc, 1, 1);
            if (direct)
              small_reference(m.aligned, up, nt, n, k, s.alpha, ap, lda, s.beta, cref.data(), ldc);
            else
              blocked_reference(m.gemm, up, nt, n, k, s.alpha, ap, lda, s.beta, cref.data(), ldc);
            EXPECT_TRUE(outside_kept(up, n, ldc, 2, c0, c));
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < n; ++i)
                if (in_tri(up, i, j)) {
                  for (int p = 0; p < 2; ++p)
                    ASSERT_TRUE(same_bits(c[2 * (i + j * ldc) + p], cref[2 * (i + j * ldc) + p]))
                        << "at (" << i << ", " << j << ")";
                }
            EXPECT_TRUE(accurate(up, nt, n, k, s.alpha, a, lda, s.beta, c0, c, ldc));
          }
  }
}

// The def direct kernel's trans C sums start at a 16-byte boundary of the
// column of A: with A 8 bytes past one its bits follow the shifted grouping,
// and the reproducible kernel gives the same bits at both placements.
TEST(Cherk, DirectKernelPlacement) {
  const int64_t n = 6, k = 20, lda = k, ldc = n;
  const float alpha = 1.0f, beta = 0.0f;
  const std::vector<float> src = wide(2 * lda * n, 77);
  std::vector<float> buf(2 * lda * n + 8);
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "cherk direct placement", m.name)) continue;
    std::vector<float> results[2];
    for (int shift = 0; shift < 2; ++shift) {
      float* base = buf.data();
      while (reinterpret_cast<uintptr_t>(base) % 16 != 0) ++base;
      float* ap = base + 2 * shift;  // one complex element: 8 bytes
      std::copy(src.begin(), src.end(), ap);
      std::vector<float> c(2 * ldc * n, 0.0f), cref = c;
      m.small("L", "C", &n, &k, &alpha, ap, &lda, &beta, c.data(), &ldc, 1, 1);
      small_reference(m.aligned, false, false, n, k, alpha, ap, lda, beta, cref.data(), ldc);
      EXPECT_TRUE(same_bits(c, cref)) << m.name << " shift " << shift;
      results[shift] = c;
    }
    if (!m.aligned) { EXPECT_TRUE(same_bits(results[0], results[1])) << m.name; }
  }
}

// alpha 0 scales the triangle alone (diagonal (beta Re, 0)); beta 1 with
// alpha 0 or k 0 leaves C and the diagonal's imaginary parts alone; without
// a work buffer the blocked members give their direct kernel's bits.
TEST(Cherk, EdgesAndNoBufferFallback) {
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "cherk edges", m.name)) continue;
    for (int up = 0; up < 2; ++up) {
      const int64_t n = 9, ldc = n, lda = n;
      // Large enough for both forms: n x k (N) and k x n (C), lda = n.
      const std::vector<float> a = wide(2 * lda * n, 3);
      const std::vector<float> c0 = c_with_nan(up, n, ldc, 2, 8);
      const int64_t k5 = 5, k0 = 0;
      const float two = 2.0f, zero = 0.0f, one = 1.0f, mone = -1.0f;
      std::vector<float> c = c0;
      m.fn(up ? "U" : "L", "N", &n, &k5, &zero, a.data(), &lda, &two, c.data(), &ldc, 1, 1);
      std::vector<float> cref = c0;
      scale_tri(up, n, 2.0f, cref.data(), ldc);
      EXPECT_TRUE(same_bits(c, cref)) << m.name << " alpha 0 beta 2";
      for (const int64_t* kp : {&k5, &k0}) {
        c = c0;
        m.fn(up ? "U" : "L", "N", &n, kp, kp == &k0 ? &mone : &zero, a.data(), &lda, &one, c.data(), &ldc, 1, 1);
        EXPECT_TRUE(same_bits(c, c0)) << m.name << " beta 1, nothing to add";
      }
      for (int nt = 0; nt < 2; ++nt) {
        std::vector<float> cd = c0, cs = c0;
        qvn::mem_test_fail_after(0);
        m.fn(up ? "U" : "L", nt ? "N" : "C", &n, &k5, &mone, a.data(), &lda, &one, cd.data(), &ldc, 1, 1);
        qvn::mem_test_fail_after(-1);
        m.small(up ? "U" : "L", nt ? "N" : "C", &n, &k5, &mone, a.data(), &lda, &one, cs.data(), &ldc, 1, 1);
        EXPECT_TRUE(same_bits(cd, cs)) << m.name << " without a work buffer";
      }
    }
  }
}

}  // namespace

}  // namespace test_cherk
