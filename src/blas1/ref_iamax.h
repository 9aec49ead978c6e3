// Index-of-maximum searches (ISAMAX, ICAMAX, IDAMAX): the plans that split
// elements 2..n into scalar steps and vector stages per member, and the scalar
// reference program of both. Which element wins among NaNs depends on the
// plan, so the members and the reference share the plan functions and differ
// only in how a stage is executed. Namespace-less like ref_axpy.h.
#pragma once

// A segment of a plan: `lanes` = 0 for scalar steps, otherwise one vector
// stage of that many lanes over `count` consecutive elements (the last group
// masked when count is not a multiple of lanes).
struct iamax_seg {
  int32_t lanes;
  int64_t count;
};
struct iamax_plan {
  int32_t nseg = 0;
  iamax_seg seg[4];
  void add(int32_t lanes, int64_t count) {
    if (count > 0) seg[nseg++] = {lanes, count};
  }
};

// The record of a lane that was never raised in its stage.
constexpr int64_t iamax_empty = INT64_MAX;

enum class iamax_kind { s, c, d };  // ISAMAX, ICAMAX, IDAMAX

// Elements from address e up to the next multiple of `align` bytes, counted
// in elements of `size` bytes and capped at m (0 when e is already aligned).
inline int64_t iamax_peel(uintptr_t e, int64_t align, int64_t size, int64_t m) {
  int64_t p = int64_t((uintptr_t(align) - e % uintptr_t(align)) % uintptr_t(align)) / size;
  return p < m ? p : m;
}

// Targets' plans, 0 def family, 1 avx2, 2 avx512, 3 avx512_tkr; m = n - 1,
// e the address of element 2 on the unit-stride path.
enum class iamax_tgt { def, avx2, avx512, tkr };

inline iamax_plan iamax_make_plan(iamax_kind k, iamax_tgt t, int64_t m, bool unit, uintptr_t e) {
  iamax_plan pl;
  const int64_t esz = k == iamax_kind::s ? 4 : 8;
  const bool whole = e % uintptr_t(esz) == 0;
  // scalar p, a stage of L over the multiple of L, scalar rest
  auto staged = [&](int32_t L, int64_t p) {
    pl.add(0, p);
    int64_t body = (m - p) / L * L;
    pl.add(L, body);
    pl.add(0, m - p - body);
  };
  // stage L1 over p, stage L2 over the multiple of L2, stage L3 over the rest
  auto masked = [&](int32_t L1, int64_t p, int32_t L2, int32_t L3) {
    pl.add(L1, p);
    int64_t body = (m - p) / L2 * L2;
    pl.add(L2, body);
    pl.add(L3, m - p - body);
  };
  if (k == iamax_kind::d) {
    switch (t) {
      case iamax_tgt::def:
        if (!unit) return m >= 2 ? (staged(2, 0), pl) : (pl.add(0, m), pl);
        if (!whole) return pl.add(0, m), pl;
        {
          int64_t p = (e & 15) == 8 ? 1 : 0;
          if (m - p < 2) return pl.add(0, m), pl;
          return staged(2, p), pl;
        }
      case iamax_tgt::avx2:
        if (m < 4) return pl.add(0, m), pl;
        if (!unit || m < 365) return staged(4, 0), pl;
        if (!whole) return pl.add(0, m), pl;
        return staged(4, iamax_peel(e, 32, 8, m)), pl;
      case iamax_tgt::avx512:
        if (!unit) return m >= 8 ? (staged(8, 0), pl) : (pl.add(0, m), pl);
        if (m < 213) return masked(8, 0, 8, 8), pl;
        return masked(8, whole ? iamax_peel(e, 64, 8, m) : 0, 8, 8), pl;
      case iamax_tgt::tkr:
        if (!unit || m < 441) return masked(8, 0, 8, 8), pl;
        if (!whole) return pl.add(8, m), pl;
        return masked(8, iamax_peel(e, 64, 8, m), 8, 8), pl;
    }
  }
  const bool cplx = k == iamax_kind::c;
  switch (t) {
    case iamax_tgt::def: {
      if (m < 4) return pl.add(0, m), pl;
      if (!unit) return staged(4, 0), pl;
      int64_t p = iamax_peel(e, 16, esz, m);
      if (!whole || m < p + 4) return pl.add(0, m), pl;
      return staged(4, p), pl;
    }
    case iamax_tgt::avx2: {
      if (!unit) {
        int32_t L = cplx ? 4 : 8;
        return m < L ? (pl.add(0, m), pl) : (staged(L, 0), pl);
      }
      if (m < 8) return pl.add(0, m), pl;
      if (m < (cplx ? 29 : 1200)) return staged(8, 0), pl;
      int64_t p = iamax_peel(e, 32, esz, m);
      if (!whole || (cplx && m < p + 8)) return pl.add(0, m), pl;
      return staged(8, p), pl;
    }
    case iamax_tgt::avx512:
      if (cplx) {
        if (!unit) return m < 2 ? (pl.add(0, m), pl) : (staged(2, 0), pl);
        if (m < 269) return masked(8, 0, 8, 8), pl;
        return masked(8, whole ? iamax_peel(e, 64, esz, m) : 0, 8, 8), pl;
      }
      if (!unit) return masked(16, 0, 16, 16), pl;
      if (m < 16) return pl.add(8, m), pl;
      if (m < 681) return masked(8, 0, 16, 8), pl;
      return masked(8, whole ? iamax_peel(e, 64, esz, m) : 0, 16, 8), pl;
    case iamax_tgt::tkr:
      if (!unit) return m < 16 ? (pl.add(8, m), pl) : (masked(8, 0, 16, 8), pl);
      if (m < (cplx ? 2065 : 1393)) return masked(16, 0, 16, 16), pl;
      if (!whole) return pl.add(16, m), pl;
      return masked(8, iamax_peel(e, 64, esz, m), 16, 16), pl;
  }
  return pl;
}

// Magnitude of element i (0-based storage index already applied): |x| for
// the real searches, |re| + |im| added in single precision for ICAMAX.
template <iamax_kind K>
struct iamax_traits;
template <>
struct iamax_traits<iamax_kind::s> {
  using in = float;
  using mag = float;
  static constexpr int per = 1;
  static float at(const float* p) { return std::fabs(ld(p)); }
};
template <>
struct iamax_traits<iamax_kind::c> {
  using in = float;
  using mag = float;
  static constexpr int per = 2;
  static float at(const float* p) { return std::fabs(ld(p)) + std::fabs(ld(p + 1)); }
};
template <>
struct iamax_traits<iamax_kind::d> {
  using in = double;
  using mag = double;
  static constexpr int per = 1;
  static double at(const double* p) { return std::fabs(ld(p)); }
};

// Running state of a search: best magnitude g and its 1-based number idx.
template <class M>
struct iamax_state {
  M g;
  int64_t idx;
};

// Scalar steps over elements first..first+count-1 (1-based numbers): a
// magnitude that is not <= g (greater, or NaN on either side) takes over.
template <iamax_kind K>
inline void iamax_scalar_steps(iamax_state<typename iamax_traits<K>::mag>& st,
                               const typename iamax_traits<K>::in* x, int64_t incx, int64_t first,
                               int64_t count) {
  using tr = iamax_traits<K>;
  for (int64_t i = first; i < first + count; ++i) {
    auto a = tr::at(x + (i - 1) * incx * tr::per);
    if (!(a <= st.g)) st.g = a, st.idx = i;
  }
}

// End of a stage: lane maxima M[], records I[] of `lanes` lanes.
template <class M>
inline void iamax_stage_close(iamax_state<M>& st, const M* lm, const int64_t* li, int lanes) {
  M gs = lm[0];
  bool any = false;
  for (int j = 0; j < lanes; ++j) {
    if (lm[j] > gs) gs = lm[j];
    any = any || li[j] != iamax_empty;
  }
  if (std::isnan(st.g)) gs = st.g;
  if (!std::isnan(gs) && any) {
    int64_t best = iamax_empty;
    for (int j = 0; j < lanes; ++j)
      if (lm[j] == gs && li[j] < best) best = li[j];
    st.idx = best;
  }
  st.g = gs;
}

// The reference stage: lane j takes the elements j, j+L, ... of the stage.
template <iamax_kind K>
void ref_iamax_stage(iamax_state<typename iamax_traits<K>::mag>& st,
                     const typename iamax_traits<K>::in* x, int64_t incx, int64_t first,
                     int64_t count, int lanes) {
  using tr = iamax_traits<K>;
  using M = typename tr::mag;
  M lm[16];
  int64_t li[16];
  for (int j = 0; j < lanes; ++j) lm[j] = st.g, li[j] = iamax_empty;
  for (int64_t t = 0; t < count; ++t) {
    int64_t i = first + t;
    int j = int(t % lanes);
    M a = tr::at(x + (i - 1) * incx * tr::per);
    if (!(a <= lm[j])) li[j] = i;
    if (a > lm[j]) lm[j] = a;
  }
  iamax_stage_close(st, lm, li, lanes);
}

// Runs a plan; Stage(st, first, count, lanes) executes one vector stage.
template <iamax_kind K, class Stage>
int64_t iamax_run(int64_t n, const typename iamax_traits<K>::in* x, int64_t incx, iamax_tgt t,
                  Stage stage) {
  using tr = iamax_traits<K>;
  if (n <= 0 || incx <= 0) return 0;
  if (n == 1) return 1;
  iamax_plan pl = iamax_make_plan(K, t, n - 1, incx == 1,
                                  reinterpret_cast<uintptr_t>(x + tr::per));
  iamax_state<typename tr::mag> st{tr::at(x), 1};
  int64_t first = 2;
  for (int s = 0; s < pl.nseg; ++s) {
    if (pl.seg[s].lanes == 0)
      iamax_scalar_steps<K>(st, x, incx, first, pl.seg[s].count);
    else
      stage(st, first, pl.seg[s].count, pl.seg[s].lanes);
    first += pl.seg[s].count;
  }
  return st.idx;
}

template <iamax_kind K>
int64_t ref_iamax(int64_t n, const typename iamax_traits<K>::in* x, int64_t incx, iamax_tgt t) {
  return iamax_run<K>(n, x, incx, t, [&](auto& st, int64_t first, int64_t count, int lanes) {
    ref_iamax_stage<K>(st, x, incx, first, count, lanes);
  });
}
