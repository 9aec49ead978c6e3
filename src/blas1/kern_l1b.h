// Kernel templates of the AXPY, rotation, norm and index-search members,
// over the vector type of a target and the arithmetic form of a member.
// Included only through l1b_kernels.h, inside the target's namespace, after
// the reference programs (whose element functions the scalar paths share).
#pragma once

// Fused multiply-add of the SIMD layer, found at instantiation (argument-
// dependent lookup), so that targets without FMA can compile the templates
// whose fused forms they never instantiate.
template <class V>
QVN_SIMD_INLINE V vfma(V a, V b, V c) {
  return fma(a, b, c);
}

// ---- unit-stride block walk -----------------------------------------------------------
// Visits elements [0, n) of unit-stride operands in blocks of V::lanes / G
// elements (G lanes per element): one partial block that brings y to the
// vector size, full blocks, one partial trailing block. body(i, k) handles k
// elements from element i; only the two partial blocks have k below the
// block size, and they touch nothing beyond the operands.
template <class V, int G, class Body>
QVN_SIMD_INLINE void l1_unit_blocks(int64_t n, const void* y, Body body) {
  using E = typename V::elem;
  constexpr int64_t B = V::lanes / G;
  constexpr uintptr_t bytes = sizeof(E) * V::lanes, esz = sizeof(E) * G;
  uintptr_t a = reinterpret_cast<uintptr_t>(y);
  int64_t i = 0;
  if (a % esz == 0 && a % bytes != 0) {
    int64_t p = int64_t((bytes - a % bytes) / esz);
    i = p < n ? p : n;
    body(int64_t(0), i);
  }
  for (; i + B <= n; i += B) body(i, B);
  if (i < n) body(i, n - i);
}

// Whether a vector's address is a multiple of its element size; the real
// members leave vectors that are not to their element-by-element walks.
template <class E>
QVN_SIMD_INLINE bool l1_whole(const E* p) {
  return reinterpret_cast<uintptr_t>(p) % sizeof(E) == 0;
}

template <class V>
QVN_SIMD_INLINE V l1_load(const typename V::elem* p, int64_t k) {
  return k == V::lanes ? simd::loadu<V>(p) : simd::load_partial<V>(p, k);
}
template <class V>
QVN_SIMD_INLINE void l1_store(typename V::elem* p, V v, int64_t k) {
  if (k == V::lanes)
    simd::storeu(p, v);
  else
    simd::store_partial(p, v, k);
}

// ---- real AXPY --------------------------------------------------------------------------
template <axpy_form F, class V>
QVN_SIMD_INLINE V axpy_vec(V a, V x, V y) {
  if constexpr (F == axpy_form::fused)
    return vfma(a, x, y);
  else
    return simd::add(y, simd::mul(a, x));
}

enum class axpy_y0 { walk, pairs, tree4 };

// A real AXPY member: quick returns, the unit-stride vector path (equal
// increments of +1 or -1 pair the same elements), the incy = 0 order of the
// member, otherwise the element-by-element walk.
template <class V, axpy_form F, bool AlphaTest, axpy_y0 Y0>
void axpy_member(const int64_t* n_, const typename V::elem* alpha, const typename V::elem* x,
                 const int64_t* incx_, typename V::elem* y, const int64_t* incy_) {
  using E = typename V::elem;
  const int64_t n = *n_;
  if (n <= 0) return;
  const E a = *alpha;
  if (AlphaTest && a == E(0)) return;
  const int64_t incx = *incx_, incy = *incy_;
  if (incx == incy && (incx == 1 || incx == -1) && l1_whole(x) && l1_whole(y)) {
    const V va = simd::broadcast<V>(a);
    l1_unit_blocks<V, 1>(n, y, [&](int64_t i, int64_t k) {
      l1_store(y + i, axpy_vec<F>(va, l1_load<V>(x + i, k), l1_load<V>(y + i, k)), k);
    });
  } else if (incy == 0 && Y0 == axpy_y0::pairs) {
    ref_axpy_y0_pairs(n, a, x, incx, y);
  } else if (incy == 0 && Y0 == axpy_y0::tree4) {
    ref_axpy_y0_tree4(n, a, x, incx, y);
  } else {
    ref_axpy_walk<F>(n, a, x, incx, y, incy);
  }
}

// ---- complex AXPY -----------------------------------------------------------------------
// alpha spread over the lanes: R = (ar, ar, ...) and the three cross-product
// multipliers of swap(x): (-ai, ai) for P, (nai, ai) for V, C, F and
// (nai, -nai) for S.
template <class V>
struct cvec_alpha {
  V r, mp, mv, ms;
};
template <class V>
QVN_SIMD_INLINE cvec_alpha<V> cvec_alpha_of(const calpha<typename V::elem>& a) {
  return {simd::broadcast<V>(a.ar), simd::broadcast_pair<V>(-a.ai, a.ai),
          simd::broadcast_pair<V>(a.nai, a.ai), simd::broadcast_pair<V>(a.nai, -a.nai)};
}

// One vector of whole complex elements in form F (both parts); the same
// rounding sequence per lane as cre/cim.
template <cpart F, class V>
QVN_SIMD_INLINE V cvec(const cvec_alpha<V>& A, V X, V Y) {
  V sx = simd::swap_pairs(X);
  if constexpr (F == cpart::P)
    return simd::add(Y, simd::add(simd::mul(X, A.r), simd::mul(sx, A.mp)));
  else if constexpr (F == cpart::V)
    return simd::add(simd::add(Y, simd::mul(X, A.r)), simd::mul(sx, A.mv));
  else if constexpr (F == cpart::C)
    return simd::add(simd::add(Y, simd::mul(sx, A.mv)), simd::mul(X, A.r));
  else if constexpr (F == cpart::S)
    return simd::add(Y, simd::add(simd::mul(X, A.r), simd::mul(sx, A.ms)));
  else if constexpr (F == cpart::K) {
    V u = simd::mul(X, A.r), w = simd::mul(sx, A.mv);
    return simd::add(simd::add(Y, simd::blend_even_odd(u, w)), simd::blend_even_odd(w, u));
  }
  else
    return vfma(sx, A.mv, vfma(X, A.r, Y));
}

// Elements [lo, hi) of two unit-stride complex vectors in form F.
template <cpart F, class V>
void caxpy_unit(const calpha<typename V::elem>& a, int64_t lo, int64_t hi,
                const typename V::elem* x, typename V::elem* y) {
  if (hi <= lo) return;
  const cvec_alpha<V> A = cvec_alpha_of<V>(a);
  x += 2 * lo;
  y += 2 * lo;
  l1_unit_blocks<V, 2>(hi - lo, y, [&](int64_t i, int64_t k) {
    l1_store(y + 2 * i, cvec<F>(A, l1_load<V>(x + 2 * i, 2 * k), l1_load<V>(y + 2 * i, 2 * k)), 2 * k);
  });
}

// Quick returns shared by the complex AXPY members: nothing for n <= 0 or
// when both parts of alpha compare equal to zero (a NaN part runs).
template <class T>
QVN_SIMD_INLINE bool caxpy_quick(int64_t n, const T* alpha) {
  return n <= 0 || (alpha[0] == T(0) && alpha[1] == T(0));
}

// A complex member with one form on every path.
template <class V, cpart F, bool Flip>
void caxpy_uniform(const int64_t* n_, const typename V::elem* alpha, const typename V::elem* x,
                   const int64_t* incx_, typename V::elem* y, const int64_t* incy_) {
  using E = typename V::elem;
  const int64_t n = *n_;
  if (caxpy_quick(n, alpha)) return;
  const calpha<E> a = Flip ? calpha_flip(alpha) : calpha_zero_minus(alpha);
  const int64_t incx = *incx_, incy = *incy_;
  if (incx == incy && (incx == 1 || incx == -1))
    caxpy_unit<F, V>(a, 0, n, x, y);
  else
    ref_caxpy_walk(F, a, n, x, incx, y, incy);
}

// ---- plane rotations --------------------------------------------------------------------
template <class V>
void rot_member(const int64_t* n_, typename V::elem* x, const int64_t* incx_, typename V::elem* y,
                const int64_t* incy_, const typename V::elem* c_, const typename V::elem* s_) {
  const int64_t n = *n_;
  if (n <= 0) return;
  const auto c = *c_, s = *s_;
  if (*incx_ == 1 && *incy_ == 1 && l1_whole(x) && l1_whole(y)) {
    const V vc = simd::broadcast<V>(c), vs = simd::broadcast<V>(s);
    l1_unit_blocks<V, 1>(n, y, [&](int64_t i, int64_t k) {
      V xv = l1_load<V>(x + i, k), yv = l1_load<V>(y + i, k);
      l1_store(x + i, simd::add(simd::mul(vc, xv), simd::mul(vs, yv)), k);
      l1_store(y + i, simd::sub(simd::mul(vc, yv), simd::mul(vs, xv)), k);
    });
  } else {
    ref_rot_walk(n, x, *incx_, y, *incy_, c, s);
  }
}

template <rotm_form F, class V>
void rotm_unit(int64_t n, typename V::elem* x, typename V::elem* y,
               const rotm_param<typename V::elem>& h) {
  const V h11 = simd::broadcast<V>(h.h11), h12 = simd::broadcast<V>(h.h12);
  const V h21 = simd::broadcast<V>(h.h21), h22 = simd::broadcast<V>(h.h22);
  l1_unit_blocks<V, 1>(n, y, [&](int64_t i, int64_t k) {
    V xv = l1_load<V>(x + i, k), yv = l1_load<V>(y + i, k), nx, ny;
    if constexpr (F == rotm_form::full_unit) {
      nx = vfma(h12, yv, simd::mul(h11, xv));
      ny = vfma(h22, yv, simd::mul(h21, xv));
    } else if constexpr (F == rotm_form::zero) {
      nx = vfma(h12, yv, xv);
      ny = vfma(h21, xv, yv);
    } else {
      nx = vfma(h11, xv, yv);
      ny = vfma(h22, yv, simd::mul(xv, simd::broadcast<V>(-1)));
    }
    l1_store(x + i, nx, k);
    l1_store(y + i, ny, k);
  });
}

template <class V>
void rotm_member(const int64_t* n_, typename V::elem* x, const int64_t* incx_, typename V::elem* y,
                 const int64_t* incy_, const typename V::elem* param) {
  using E = typename V::elem;
  const int64_t n = *n_;
  if (n <= 0) return;
  rotm_param<E> h{param[0], E(0), E(0), E(0), E(0)};
  if (rotm_is_identity(h)) return;
  h.h11 = param[1], h.h21 = param[2], h.h12 = param[3], h.h22 = param[4];
  const int64_t incx = *incx_, incy = *incy_;
  const bool unit = incx == 1 && incy == 1;
  switch (rotm_select(h, unit)) {
    case rotm_form::full_unit: return rotm_unit<rotm_form::full_unit, V>(n, x, y, h);
    case rotm_form::full_strided: return rotm_walk<rotm_form::full_strided>(n, x, incx, y, incy, h);
    case rotm_form::zero:
      return unit ? rotm_unit<rotm_form::zero, V>(n, x, y, h)
                  : rotm_walk<rotm_form::zero>(n, x, incx, y, incy, h);
    case rotm_form::one:
      return unit ? rotm_unit<rotm_form::one, V>(n, x, y, h)
                  : rotm_walk<rotm_form::one>(n, x, incx, y, incy, h);
  }
}

// The rotation of the fused-multiply-add targets: the full-form record
// (c and s copied bit for bit, -s by its sign) handed to the target's
// modified-rotation kernel.
template <class T, class Rotm>
QVN_SIMD_INLINE void rot_via_rotm(const int64_t* n, T* x, const int64_t* incx, T* y,
                                  const int64_t* incy, const T* c, const T* s, Rotm rotm) {
  if (*n <= 0) return;
  const T param[5] = {T(-1), *c, -*s, *s, *c};
  rotm(n, x, incx, y, incy, param);
}

// ---- Euclidean norms -------------------------------------------------------------------
template <class V>
QVN_SIMD_INLINE V sq_add(V acc, V v) {
  if constexpr (simd::native::has_fma)
    return vfma(v, v, acc);
  else
    return simd::add(acc, simd::mul(v, v));
}

// SSE2 bodies: eight two-lane accumulators, folded as in nrm2_d8x2.
QVN_SIMD_INLINE float nrm2_d8x2_result(const simd::f64x2* d) {
  nrm2_d8x2 a;
  for (int k = 0; k < 8; ++k) simd::to_lanes(a.d[k], d[k]);
  return a.result();
}
QVN_SIMD_INLINE simd::f64x2 sq_lane0(float v) {
  double d = v;
  return simd::f64x2{_mm_set_sd(d * d)};
}

inline float snrm2_sse2_body(const int64_t* n_, const float* x, const int64_t* incx_) {
  const int64_t n = *n_;
  if (n <= 0) return 0.0f;
  if (*incx_ != 1 && *incx_ != -1) return ref_snrm2_sse2(n, x, *incx_);
  simd::f64x2 d[8];
  for (auto& v : d) v = simd::zero<simd::f64x2>();
  int64_t i = 0;
  while (i < n && (reinterpret_cast<uintptr_t>(x + i) & 15) != 0) d[0] = simd::add(d[0], sq_lane0(ld(x + i++)));
  int64_t r = n - i;
  auto pairs = [&](int count, int mod) {
    for (int j = 0; j < count; ++j, i += 2) d[j % mod] = sq_add(d[j % mod], simd::load_widen<simd::f64x2>(x + i));
  };
  for (; r >= 32; r -= 32) pairs(16, 8);
  if (r & 16) pairs(8, 8);
  if (r & 8) pairs(4, 4);
  if (r & 4) pairs(2, 2);
  if (r & 2) pairs(1, 1);
  if (r & 1) d[0] = simd::add(d[0], sq_lane0(ld(x + i)));
  return nrm2_d8x2_result(d);
}

inline float scnrm2_sse2_body(const int64_t* n_, const float* x, const int64_t* incx_) {
  const int64_t n = *n_;
  if (n <= 0) return 0.0f;
  if (*incx_ != 1 && *incx_ != -1) return ref_scnrm2_sse2(n, x, *incx_);
  simd::f64x2 d[8];
  for (auto& v : d) v = simd::zero<simd::f64x2>();
  const uintptr_t addr = reinterpret_cast<uintptr_t>(x);
  int64_t i = 0;
  auto block = [&](int64_t count, int mod) {
    for (int k = 0; k < count; ++k, ++i) d[k % mod] = sq_add(d[k % mod], simd::load_widen<simd::f64x2>(x + 2 * i));
  };
  if ((addr & 15) == 8) block(1, 1);
  int64_t r = n - i;
  for (; r >= 32; r -= 32) block(32, 8);
  if (r & 16) block(16, 8);
  if (r & 8) block(8, 8);
  if (r & 4) block(4, 4);
  if ((addr & 7) != 0) {
    block(r & 3, 1);
  } else {
    if (r & 2) block(2, 2);
    if (r & 1) block(1, 1);
  }
  return nrm2_d8x2_result(d);
}

// AVX-family SNRM2 (VD of 4 or 8 doubles): A0..A3 over blocks of 32, then
// the folds and bit steps of ref_snrm2_wide.
template <class VD>
float snrm2_wide_body(const int64_t* n_, const float* x, const int64_t* incx_) {
  constexpr int W = VD::lanes;
  const int64_t n = *n_;
  if (n <= 0) return 0.0f;
  if (*incx_ != 1 && *incx_ != -1) return ref_snrm2_wide<W>(n, x, *incx_);
  VD A[4] = {simd::zero<VD>(), simd::zero<VD>(), simd::zero<VD>(), simd::zero<VD>()};
  int64_t i = 0;
  auto group = [&](int k) {
    A[k] = sq_add(A[k], simd::load_widen<VD>(x + i));
    i += W;
  };
  for (; n - i >= 32;)
    for (int g = 0; g < 32 / W; ++g) group(g % 4);
  const int64_t r = n - i;
  if (W == 4 && (r & 16))
    for (int g = 0; g < 4; ++g) group(g);
  A[0] = simd::add(A[0], A[2]);
  A[1] = simd::add(A[1], A[3]);
  if (r & (W == 4 ? 8 : 16)) group(0), group(1);
  A[0] = simd::add(A[0], A[1]);
  if (r & (W == 4 ? 4 : 8)) group(0);
  double t[W];
  simd::to_lanes(t, A[0]);
  return snrm2_wide_tail<W>(t, x + i, r);
}

// AVX-family SCNRM2: contiguous data run the SNRM2 body over the 2n floats
// (see ref_scnrm2_wide), other increments the two strided sums.
template <class VD>
float scnrm2_wide_body(const int64_t* n_, const float* x, const int64_t* incx_) {
  const int64_t n = *n_;
  if (n <= 0) return 0.0f;
  if (*incx_ != 1 && *incx_ != -1) return ref_scnrm2_wide<VD::lanes>(n, x, *incx_);
  const int64_t floats = 2 * n, one = 1;
  return snrm2_wide_body<VD>(&floats, x, &one);
}

// ---- index of maximum ------------------------------------------------------------------
// Magnitudes of k elements from 1-based number i into the first k lanes of
// V (the other lanes 0, which never beat a running maximum).
template <iamax_kind K, class V>
QVN_SIMD_INLINE V iamax_mags(const typename iamax_traits<K>::in* x, int64_t incx, int64_t i, int64_t k) {
  using tr = iamax_traits<K>;
  const auto* p = x + (i - 1) * incx * tr::per;
  if constexpr (K != iamax_kind::c)
    if (incx == 1) return simd::abs(l1_load<V>(p, k));
  // strided groups and complex magnitudes are assembled element by element
  alignas(64) typename V::elem t[V::lanes] = {};
  for (int64_t j = 0; j < k; ++j) t[j] = tr::at(p + j * incx * tr::per);
  return simd::load<V>(t);
}

// One vector stage of L lanes (L <= V::lanes) over `count` elements from
// number `first`: per lane a running maximum and the record of the last
// element that was not <= it; the lanes' records are kept beside the
// register and touched only when a group raises one.
template <iamax_kind K, class V>
void iamax_vstage(iamax_state<typename V::elem>& st, const typename iamax_traits<K>::in* x,
                  int64_t incx, int64_t first, int64_t count, int L) {
  using E = typename V::elem;
  V m = simd::broadcast<V>(st.g);
  int64_t rec[V::lanes];
  for (auto& r : rec) r = iamax_empty;
  for (int64_t t = 0; t < count; t += L) {
    const int64_t k = count - t < L ? count - t : L;
    const V a = iamax_mags<K, V>(x, incx, first + t, k);
    uint32_t raised = ~simd::le_bits(a, m) & ((1u << k) - 1u);
    for (; raised; raised &= raised - 1) rec[__builtin_ctz(raised)] = first + t + __builtin_ctz(raised);
    m = simd::raise(a, m);
  }
  E lm[V::lanes];
  simd::to_lanes(lm, m);
  iamax_stage_close(st, lm, rec, V::lanes);
}

// A search member: the target's plan; stages as wide as Big run on Big, the
// narrower ones on Small.
template <iamax_kind K, iamax_tgt T, class Big, class Small>
int64_t iamax_member(const int64_t* n_, const typename iamax_traits<K>::in* x, const int64_t* incx_) {
  const int64_t n = *n_;
  if (n <= 0) return 0;
  const int64_t incx = *incx_;
  return iamax_run<K>(n, x, incx, T, [&](auto& st, int64_t first, int64_t count, int lanes) {
    if (lanes == Big::lanes)
      iamax_vstage<K, Big>(st, x, incx, first, count, lanes);
    else
      iamax_vstage<K, Small>(st, x, incx, first, count, lanes);
  });
}

// ---- complex AXPY members whose form depends on the path --------------------------------
// S for single elements, V for the packed middle: with Peel, single elements
// until y reaches a 16-byte boundary; the packed middle runs only when more
// than 16 elements are left and stops before the last one (odd) or two.
template <class V, bool Peel>
void caxpy_sv_member(const int64_t* n_, const float* alpha, const float* x, const int64_t* incx_,
                     float* y, const int64_t* incy_) {
  const int64_t n = *n_;
  if (caxpy_quick(n, alpha)) return;
  const calpha<float> a = calpha_zero_minus(alpha);
  const int64_t incx = *incx_, incy = *incy_;
  if (!(incx == incy && (incx == 1 || incx == -1))) return ref_caxpy_walk(cpart::S, a, n, x, incx, y, incy);
  int64_t i = 0;
  if (Peel)
    for (; i < n && (reinterpret_cast<uintptr_t>(y + 2 * i) & 15) != 0; ++i)
      caxpy_elem(cpart::S, cpart::S, a, x + 2 * i, y + 2 * i);
  if (n - i > 16) {
    const int64_t end = n - ((n - i) & 1 ? 1 : 2);
    caxpy_unit<cpart::V, V>(a, i, end, x, y);
    i = end;
  }
  for (; i < n; ++i) caxpy_elem(cpart::S, cpart::S, a, x + 2 * i, y + 2 * i);
}

// Pairs in the two-additions form (V with the sign-flipped ai), a last odd
// element and every strided element product first.
template <class V>
void caxpy_pairs_member(const int64_t* n_, const typename V::elem* alpha, const typename V::elem* x,
                        const int64_t* incx_, typename V::elem* y, const int64_t* incy_) {
  const int64_t n = *n_;
  if (caxpy_quick(n, alpha)) return;
  const auto a = calpha_flip(alpha);
  const int64_t incx = *incx_, incy = *incy_;
  if (incx != 1 || incy != 1) return ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
  caxpy_unit<cpart::V, V>(a, 0, n & ~int64_t(1), x, y);
  if (n & 1) caxpy_elem(cpart::P, cpart::P, a, x + 2 * (n - 1), y + 2 * (n - 1));
}

// The mc double-complex body keeps every access aligned by treating a y that
// starts 8 bytes past a 16-byte boundary as a stream of doubles shifted by
// one: its n - 1 shifted pairs (imaginary part of element k, real part of
// element k + 1) go 8 per step, then one step each of 4, 2 and 1 by the bits
// of the rest, and the form of a part depends on the step that covers it.
// zmc_step returns that step (8, 4, 2 or 1) for pair k.
inline int zmc_step(int64_t n, int64_t k) {
  const int64_t q = n - 1, q8 = q / 8 * 8;
  if (k < q8) return 8;
  int64_t off = k - q8;
  for (int s = 4; s >= 1; s /= 2)
    if ((q - q8) & s) {
      if (off < s) return s;
      off -= s;
    }
  return 1;
}
// Forms of element i when y is 8 bytes past a boundary; x_aligned tells
// whether x lies on one.
inline cforms zmc_shifted_forms(int64_t n, int64_t i, bool x_aligned) {
  cforms f;
  if (!x_aligned) {
    f.re = i == 0 ? cpart::P : zmc_step(n, i - 1) == 4 ? cpart::P : cpart::C;
    f.im = i == n - 1 ? cpart::C : zmc_step(n, i) == 4 ? cpart::P : cpart::C;
  } else {
    f.re = i == 0 ? cpart::P : zmc_step(n, i - 1) == 1 ? cpart::V : cpart::C;
    f.im = i == n - 1 ? cpart::P : zmc_step(n, i) == 1 ? cpart::C : cpart::V;
  }
  return f;
}

template <class V>
void zaxpy_kernel_mc_body(const int64_t* n_, const double* alpha, const double* x, const int64_t* incx_,
                          double* y, const int64_t* incy_) {
  const int64_t n = *n_;
  if (caxpy_quick(n, alpha)) return;
  const calpha<double> a = calpha_zero_minus(alpha);
  const int64_t incx = *incx_, incy = *incy_;
  const uintptr_t xa = reinterpret_cast<uintptr_t>(x), ya = reinterpret_cast<uintptr_t>(y);
  if (!(incx == incy && (incx == 1 || incx == -1)) || (xa & 7) || (ya & 7))
    return ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
  if ((ya & 15) == 0) return caxpy_unit<cpart::V, V>(a, 0, n, x, y);
  const bool x_aligned = (xa & 15) == 0;
  ref_caxpy_forms(a, 0, n, x, y, [&](int64_t i) { return zmc_shifted_forms(n, i, x_aligned); });
}

// Unit stride in V (sign-flipped ai); incy = 0 in two partial sums of the
// completed products; any other increments element by element, product first.
template <class V>
void zaxpy_pairsum_member(const int64_t* n_, const double* alpha, const double* x, const int64_t* incx_,
                          double* y, const int64_t* incy_) {
  const int64_t n = *n_;
  if (caxpy_quick(n, alpha)) return;
  const calpha<double> a = calpha_flip(alpha);
  const int64_t incx = *incx_, incy = *incy_;
  if (incx == 1 && incy == 1) return caxpy_unit<cpart::V, V>(a, 0, n, x, y);
  if (incy == 0) return ref_caxpy_y0_pairs(a, n, x, incx, y);
  ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
}

// ---- complex rotation -------------------------------------------------------------------
// Per lane the rounding sequence of crot_elem: c times the own part first,
// then the two products with the other vector's parts, left to right.
template <class V>
void crot_member(const int64_t* n_, float* x, const int64_t* incx_, float* y, const int64_t* incy_,
                 const float* c_, const float* s_) {
  const int64_t n = *n_;
  if (n <= 0) return;
  const float c = *c_, sr = s_[0], si = s_[1];
  const int64_t incx = *incx_, incy = *incy_;
  const uintptr_t xa = reinterpret_cast<uintptr_t>(x), ya = reinterpret_cast<uintptr_t>(y);
  if (!(incx == incy && (incx == 1 || incx == -1)) || (xa & 7) || (ya & 7))
    return ref_crot_walk(n, x, incx, y, incy, c, sr, si);
  const V vc = simd::broadcast<V>(c), s1 = simd::broadcast_pair<V>(sr, si), s2 = simd::broadcast_pair<V>(si, sr);
  l1_unit_blocks<V, 2>(n, y, [&](int64_t i, int64_t k) {
    V X = l1_load<V>(x + 2 * i, 2 * k), Y = l1_load<V>(y + 2 * i, 2 * k);
    V nx = simd::addsub(simd::add(simd::mul(vc, X), simd::mul(simd::dup_even(Y), s1)),
                        simd::mul(simd::dup_odd(Y), s2));
    V ny = simd::sub(simd::addsub(simd::mul(vc, Y), simd::mul(simd::dup_even(X), s1)),
                     simd::mul(simd::dup_odd(X), s2));
    l1_store(x + 2 * i, nx, 2 * k);
    l1_store(y + 2 * i, ny, 2 * k);
  });
}
