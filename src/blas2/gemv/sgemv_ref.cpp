// The scalar reference programs of the SGEMV members: plain loops that
// perform, element by element, the rounding sequence each member fixes. They
// are written from the arithmetic alone (lane numbers, seeds, foldings), not
// from the vector code, so that a fault in either shows as a bit difference.
#include <cstdint>

#include "blas2/sgemv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

namespace {

struct prob {
  bool nt;
  int64_t m, n, lda, incx, incy, lenx, leny;
  float alpha, beta;
  const float* a;
  const float* x;
  float* y;

  float xl(int64_t k) const { return x[blas_start(lenx, incx) + k * incx]; }
  float& yl(int64_t k) const { return y[blas_start(leny, incy) + k * incy]; }
  float at(int64_t i, int64_t j) const { return a[i + j * lda]; }
  const void* addr(int64_t i, int64_t j) const { return a + i + j * lda; }
};

bool setup(QVN_SGEMV_ARGS, prob* p) {
  if (*m == 0 || *n == 0) return false;
  if (*alpha == 0.0f && *beta == 1.0f) return false;
  p->nt = *trans == 'N' || *trans == 'n';
  p->m = *m;
  p->n = *n;
  p->lda = *lda;
  p->incx = *incx;
  p->incy = *incy;
  p->lenx = p->nt ? *n : *m;
  p->leny = p->nt ? *m : *n;
  p->alpha = *alpha;
  p->beta = *beta;
  p->a = a;
  p->x = x;
  p->y = y;
  return true;
}

// Products of W lanes folded by halving: l(k) * l(k + W/2) until one is left.
float prod_halving(float* l, int w) {
  for (int h = w / 2; h >= 1; h /= 2)
    for (int k = 0; k < h; ++k) l[k] = l[k] * l[k + h];
  return l[0];
}

// beta^f times c in W lanes seeded with c.
float pow_seeded(float c, float beta, int64_t f, int w) {
  if (f < 2 * w) {
    for (int64_t k = 0; k < f; ++k) c = c * beta;
    return c;
  }
  float l[16];
  l[0] = c;
  for (int k = 1; k < w; ++k) l[k] = 1.0f;
  for (int64_t s = 0; s < f / (2 * w); ++s)
    for (int k = 0; k < w; ++k) l[k] = (l[k] * beta) * beta;
  float r = prod_halving(l, w);
  for (int64_t k = 0; k < f % (2 * w); ++k) r = r * beta;
  return r;
}

// c times beta^f from sixteen lanes started at 1.0. mirror: the many-core
// pairing p(k) = l(k)*l(k+8), ((p6*p0)*(p4*p2))*((p7*p1)*(p5*p3)).
float pow_lanes16(float c, float beta, int64_t f, bool mirror) {
  float l[16];
  for (float& v : l) v = 1.0f;
  for (int64_t s = 0; s < f / 32; ++s)
    for (float& v : l) v = (v * beta) * beta;
  const int64_t r = f % 32;
  for (int64_t k = 0; k < r && k < 16; ++k) l[k] = l[k] * beta;
  for (int64_t k = 0; k < r - 16; ++k) l[k] = l[k] * beta;
  float p;
  if (mirror) {
    float q[8];
    for (int k = 0; k < 8; ++k) q[k] = l[k] * l[k + 8];
    p = ((q[6] * q[0]) * (q[4] * q[2])) * ((q[7] * q[1]) * (q[5] * q[3]));
  } else {
    p = prod_halving(l, 16);
  }
  return c * p;
}

template <class Power>
void beta_ref(const prob& p, Power power) {
  if (p.beta == 1.0f) return;
  if (p.incy == 0) {
    p.y[0] = p.beta == 0.0f ? 0.0f : power(p.y[0], p.beta, p.leny);
    return;
  }
  for (int64_t k = 0; k < p.leny; ++k) p.yl(k) = p.beta == 0.0f ? 0.0f : p.yl(k) * p.beta;
}

int64_t peel_count(const void* ref, int w, bool* aligned4) {
  const uintptr_t r = reinterpret_cast<uintptr_t>(ref);
  const uintptr_t b = 4u * static_cast<uintptr_t>(w);
  *aligned4 = r % 4 == 0;
  return static_cast<int64_t>((b - r % b) % b) / 4;
}

// Whether `rows` rows swept in steps of s have a vector part, and the peel.
bool has_vector_part(bool peel, const void* ref, int w, int64_t rows, int64_t s, int64_t* p) {
  *p = 0;
  if (peel) {
    bool ok;
    *p = peel_count(ref, w, &ok);
    if (!ok) return false;
  }
  return rows >= s && rows >= *p + s;
}

// One column of the unfused transposed product with L lanes and steps of s.
float lane_dot(const prob& pr, int64_t j, int l, int64_t s, const void* ref, int w, bool peel) {
  float sum = pr.xl(0) * pr.at(0, j);
  const int64_t m = pr.m;
  if (m == 1) return sum;
  int64_t p;
  if (!has_vector_part(peel, ref, w, m - 1, s, &p)) {
    for (int64_t i = 1; i < m; ++i) sum = sum + pr.xl(i) * pr.at(i, j);
    return sum;
  }
  for (int64_t i = 1; i <= p; ++i) sum = sum + pr.xl(i) * pr.at(i, j);
  float lanes[16] = {};
  lanes[0] = sum;
  const int64_t last = p + s * ((m - 1 - p) / s);
  for (int64_t i = p + 1; i <= last; ++i) {
    const int k = static_cast<int>((i - p - 1) % l);
    lanes[k] = lanes[k] + pr.xl(i) * pr.at(i, j);
  }
  if (l == 2 * w)
    for (int k = 0; k < w; ++k) lanes[k] = lanes[k] + lanes[k + w];
  for (int h = w / 2; h >= 1; h /= 2)
    for (int k = 0; k < h; ++k) lanes[k] = lanes[k] + lanes[k + h];
  sum = lanes[0];
  for (int64_t i = last + 1; i < m; ++i) sum = sum + pr.xl(i) * pr.at(i, j);
  return sum;
}

// Eight scalar sums seeded with x(0)*A(0, j), combined in order (pairs
// tree when `pairs`, left to right otherwise), the tail from the last row back.
float dot8(const prob& pr, int64_t j, bool fused_terms, bool pairs) {
  auto add = [&](float x, float a, float s) { return fused_terms ? fused(x, a, s) : s + x * a; };
  float s[8] = {pr.xl(0) * pr.at(0, j), 0, 0, 0, 0, 0, 0, 0};
  const int64_t full = 8 * ((pr.m - 1) / 8);
  for (int64_t i = 1; i <= full; ++i) s[(i - 1) % 8] = add(pr.xl(i), pr.at(i, j), s[(i - 1) % 8]);
  float r;
  if (pairs) {
    r = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  } else {
    r = s[0];
    for (int k = 1; k < 8; ++k) r = r + s[k];
  }
  for (int64_t i = pr.m - 1; i > full; --i) r = add(pr.xl(i), pr.at(i, j), r);
  return r;
}

// The in-place direct loops of the fused members (the avx2 fallback).
void direct_fused(const prob& p) {
  if (p.nt) {
    for (int64_t j = 0; j < p.n; ++j) {
      const float t = p.alpha * p.xl(j);
      for (int64_t i = 0; i < p.m; ++i) p.yl(i) = fused(t, p.at(i, j), p.yl(i));
    }
    return;
  }
  for (int64_t j = 0; j < p.n; ++j) {
    float first[8] = {}, second[8] = {};
    int64_t i = 0;
    for (; i + 16 <= p.m; i += 16)
      for (int k = 0; k < 8; ++k) {
        first[k] = fused(p.xl(i + k), p.at(i + k, j), first[k]);
        second[k] = fused(p.xl(i + 8 + k), p.at(i + 8 + k, j), second[k]);
      }
    float s[8], f[4];
    for (int k = 0; k < 8; ++k) s[k] = first[k] + second[k];
    for (int k = 0; k < 4; ++k) f[k] = s[k] + s[k + 4];
    float sum = (f[0] + f[2]) + (f[1] + f[3]);
    for (; i < p.m; ++i) sum = sum + p.xl(i) * p.at(i, j);
    p.yl(j) = fused(p.alpha, sum, p.yl(j));
  }
}

// The fused column-order chain of the non-transposed product.
void chain_fused(const prob& p) {
  for (int64_t j = 0; j < p.n; ++j) {
    const float t = p.alpha * p.xl(j);
    for (int64_t i = 0; i < p.m; ++i) p.yl(i) = fused(t, p.at(i, j), p.yl(i));
  }
}

}  // namespace

void sgemv_unfused(const sgemv_unfused_plan& plan, QVN_SGEMV_ARGS) {
  prob p;
  if (!setup(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &p)) return;
  const int w = plan.w;
  beta_ref(p, [w](float c, float b, int64_t f) { return pow_seeded(c, b, f, w); });
  if (p.alpha == 0.0f) return;
  const bool unit = p.incx == 1 && p.incy == 1;
  if (p.nt) {
    // Only the peel rows of the groups of eight of a direct sweep over the
    // caller's y leave the plain column-order chain.
    const bool direct = p.incy == 1 && (!plan.in_place || p.incx == 1);
    int64_t peel = 0;
    const bool hl = plan.peel && direct && has_vector_part(true, p.y, w, p.m, w, &peel);
    const int64_t eights = p.n / 8;
    for (int64_t i = 0; i < p.m; ++i) {
      float v = p.yl(i);
      int64_t j = 0;
      if (hl && i < peel) {
        for (; j < 8 * eights; j += 8) {
          float l = v;
          for (int k = 0; k < 4; ++k) l = l + (p.alpha * p.xl(j + k)) * p.at(i, j + k);
          float h = (p.alpha * p.xl(j + 4)) * p.at(i, j + 4);
          for (int k = 5; k < 8; ++k) h = h + (p.alpha * p.xl(j + k)) * p.at(i, j + k);
          v = h + l;
        }
      }
      for (; j < p.n; ++j) v = v + (p.alpha * p.xl(j)) * p.at(i, j);
      p.yl(i) = v;
    }
    return;
  }
  const int64_t j0 = 4 * (p.n / 4);
  const bool pairs = plan.in_place ? unit : p.incy == 1;
  const void* x1 = p.x + 1;
  for (int64_t j = 0; j < p.n; ++j) {
    float s;
    if (j < j0) {
      s = lane_dot(p, j, w, w, p.addr(1, 4 * (j / 4) + 3), w, plan.peel);
    } else if (plan.in_place && !unit) {
      s = dot8(p, j, false, false);
    } else if (pairs && p.n - j0 >= 2 && j < j0 + 2) {
      const void* ref = p.incx == 1 ? x1 : p.addr(1, j0 + 1);
      s = lane_dot(p, j, j == j0 ? 2 * w : w, 2 * w, ref, w, plan.peel);
    } else {
      s = lane_dot(p, j, 2 * w, 2 * w, p.incx == 1 ? x1 : p.addr(1, j), w, plan.peel);
    }
    p.yl(j) = p.yl(j) + p.alpha * s;
  }
}

void sgemv_avx512(QVN_SGEMV_ARGS) {
  prob p;
  if (!setup(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &p)) return;
  beta_ref(p, [](float c, float b, int64_t f) { return pow_lanes16(c, b, f, false); });
  if (p.alpha == 0.0f) return;
  const bool unit = p.incx == 1 && p.incy == 1;
  if (p.nt) {
    const int64_t eights = 8 * (p.n / 8), full_rows = 16 * (p.m / 16);
    if (unit) {
      for (int64_t i = 0; i < p.m; ++i) {
        float v = p.yl(i);
        int64_t j = 0;
        for (; j < eights; j += 8) {
          float t[8], av[8];
          for (int k = 0; k < 8; ++k) t[k] = p.alpha * p.xl(j + k), av[k] = p.at(i, j + k);
          if (i < full_rows) {
            const float P = fused(t[4], av[4], fused(t[6], av[6], v));
            const float Q = fused(t[5], av[5], t[7] * av[7]);
            const float S = fused(t[0], av[0], t[2] * av[2]);
            const float U = fused(t[1], av[1], t[3] * av[3]);
            v = (P + Q) + (S + U);
          } else {
            for (int k = 0; k < 8; ++k) v = fused(t[k], av[k], v);
          }
        }
        for (; j < p.n; ++j) v = fused(p.alpha * p.xl(j), p.at(i, j), v);
        p.yl(i) = v;
      }
      return;
    }
    int64_t j = 0;
    for (; j + 4 <= p.n; j += 4) {
      float t[4];
      for (int k = 0; k < 4; ++k) t[k] = p.alpha * p.xl(j + k);
      for (int64_t i = 0; i < p.m; ++i)
        p.yl(i) = fused(t[0], p.at(i, j), fused(t[2], p.at(i, j + 2), p.yl(i))) +
                  fused(t[1], p.at(i, j + 1), t[3] * p.at(i, j + 3));
    }
    for (; j < p.n; ++j) {
      const float t = p.alpha * p.xl(j);
      for (int64_t i = 0; i < p.m; ++i) p.yl(i) = fused(t, p.at(i, j), p.yl(i));
    }
    return;
  }
  const int64_t j0 = 4 * (p.n / 4);
  for (int64_t j = 0; j < p.n; ++j) {
    const float seed = p.xl(0) * p.at(0, j);
    float s;
    if (j < j0) {
      // Sixteen lanes from row 1, folded; the rest into a fresh vector.
      float l[16] = {};
      l[0] = seed;
      const int64_t full = 16 * ((p.m - 1) / 16);
      for (int64_t i = 1; i <= full; ++i)
        l[(i - 1) % 16] = fused(p.xl(i), p.at(i, j), l[(i - 1) % 16]);
      s = full > 0 ? hs_halves::reduce<float, 16>(l) : seed;
      if (full + 1 < p.m) {
        float v[16] = {};
        v[0] = s;
        for (int64_t i = full + 1; i < p.m; ++i)
          v[i - full - 1] = fused(p.xl(i), p.at(i, j), v[i - full - 1]);
        s = hs_halves::reduce<float, 16>(v);
      }
    } else if (unit) {
      // Zero-started lanes: the first column of a pair and a single column
      // split each block of 32 over two sets; the rest one set, row order.
      const bool dual = !(p.n - j0 >= 2 && j == j0 + 1);
      float l1[16] = {}, l2[16] = {};
      const int64_t blocks = 32 * ((p.m - 1) / 32);
      for (int64_t i = 1; i <= blocks; ++i) {
        const int64_t v = (i - 1) % 32;
        if (dual && v >= 16)
          l2[v - 16] = fused(p.xl(i), p.at(i, j), l2[v - 16]);
        else
          l1[v % 16] = fused(p.xl(i), p.at(i, j), l1[v % 16]);
      }
      for (int k = 0; k < 16; ++k) l1[k] = l1[k] + l2[k];
      for (int64_t i = blocks + 1; i < p.m; ++i) {
        const int64_t v = (i - blocks - 1) % 16;
        l1[v] = fused(p.xl(i), p.at(i, j), l1[v]);
      }
      s = p.m == 1 ? seed : hs_halves::reduce<float, 16>(l1) + seed;
    } else {
      s = dot8(p, j, true, true);
    }
    p.yl(j) = fused(p.alpha, s, p.yl(j));
  }
}

void sgemv_avx512_tkr(QVN_SGEMV_ARGS) {
  prob p;
  if (!setup(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &p)) return;
  beta_ref(p, [](float c, float b, int64_t f) { return pow_lanes16(c, b, f, true); });
  if (p.alpha == 0.0f) return;
  if (p.incy == 0) return direct_fused(p);
  if (p.nt) return chain_fused(p);
  // One kernel call on the whole problem for unit increments, else one per
  // row block of 1000; lane k sums the block's rows i = k mod 16.
  const int64_t block = p.incx == 1 && p.incy == 1 ? p.m : 1000;
  for (int64_t j = 0; j < p.n; ++j) {
    for (int64_t r0 = 0; r0 < p.m; r0 += block) {
      const int64_t r1 = r0 + block < p.m ? r0 + block : p.m;
      float l[16] = {};
      for (int64_t i = r0; i < r1; ++i)
        l[(i - r0) % 16] = fused(p.xl(i), p.at(i, j), l[(i - r0) % 16]);
      float s[8];
      for (int k = 0; k < 8; ++k) s[k] = l[k] + l[k + 8];
      const float total = ((s[7] + s[1]) + (s[5] + s[3])) + ((s[6] + s[0]) + (s[4] + s[2]));
      p.yl(j) = fused(p.alpha, total, p.yl(j));
    }
  }
}

void sgemv_avx2(bool buffered, QVN_SGEMV_ARGS) {
  prob p;
  if (!setup(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, &p)) return;
  beta_ref(p, [](float c, float b, int64_t f) { return pow_seeded(c, b, f, 8); });
  if (p.alpha == 0.0f) return;
  if (p.nt) return chain_fused(p);
  if (p.incx != 1 && !buffered) return direct_fused(p);
  const int64_t block = p.incx == 1 ? p.m : 512;
  const int64_t fours = 4 * (p.n / 4);
  for (int64_t j = 0; j < p.n; ++j) {
    for (int64_t r0 = 0; r0 < p.m; r0 += block) {
      const int64_t rows = (r0 + block < p.m ? r0 + block : p.m) - r0;
      auto xa = [&](int64_t i, float* xv, float* av) {
        *xv = p.xl(r0 + i);
        *av = p.at(r0 + i, j);
      };
      float acc[8] = {};
      int64_t i = 0;
      for (; i + 16 <= rows; i += 16)
        for (int k = 0; k < 8; ++k) {
          float xl, al, xh, ah;
          xa(i + k, &xl, &al);
          xa(i + 8 + k, &xh, &ah);
          acc[k] = acc[k] + fused(xl, al, xh * ah);
        }
      if (rows - i >= 8) {
        for (int k = 0; k < 8; ++k) {
          float xv, av;
          xa(i + k, &xv, &av);
          acc[k] = j < fours ? fused(xv, av, acc[k]) : acc[k] + xv * av;
        }
        i += 8;
      }
      if (i < rows)
        for (int k = 0; k < 8; ++k) {
          float xv = 0.0f, av = 0.0f;
          if (i + k < rows) xa(i + k, &xv, &av);
          acc[k] = fused(xv, av, acc[k]);
        }
      const float total =
          ((acc[0] + acc[1]) + (acc[4] + acc[5])) + ((acc[2] + acc[3]) + (acc[6] + acc[7]));
      p.yl(j) = fused(p.alpha, total, p.yl(j));
    }
  }
}

}  // namespace ref
}  // namespace qvn
