// The unpacked DGEMM kernel of the SSE targets mc3 and mc: C := alpha *
// op(A) * op(B) + beta * C straight from the caller's arrays, no work
// memory. Included inside a target's namespace by nopack_mc3.cpp and
// nopack_mc.cpp with its access policy:
//   P::ld(p), P::st(p, v)   two-lane load and store at any address
//   P::peel                 dot products over a contiguous vector start on
//                           a 16-byte boundary of it (one leading product
//                           taken alone when the vector starts at 8 mod 16)
//   P::leftover_pairs       the transposed-B last column takes its groups of
//                           four left after the 32-blocks two at a time
// The summation orders are fixed per case (they decide the last bits):
//  - transa N (update form): beta step, then per element the products
//    A(i,p) * (alpha * op(B)(p,j)) added to C one at a time in increasing p;
//  - transa T (dot form): a dot product s whose bracketing depends on the
//    case (see the dot_* routines), then C := beta * C + alpha * s, or
//    alpha * s for a zero beta.
// Everything here is inline and instantiated per target, in its namespace.

namespace nopack {

using simd::f64x2;

QVN_SIMD_INLINE double lanes(f64x2 v) { return _mm_cvtsd_f64(_mm_add_sd(v.v, _mm_unpackhi_pd(v.v, v.v))); }
QVN_SIMD_INLINE f64x2 first_part(double x) { return f64x2{_mm_set_sd(x)}; }

// How a dot product over a contiguous vector at p starts: -1 sequential (the
// vector is not 8-byte aligned), otherwise the count of leading products
// taken alone to reach a 16-byte boundary.
template <class P>
inline int64_t lead_of(const double* p) {
  if (!P::peel) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a & 7) return -1;
  return (a & 15) ? 1 : 0;
}

inline double sequential(const double* a, const double* b, int64_t from, int64_t k, double s) {
  for (int64_t p = from; p < k; ++p) s = s + a[p] * b[p];
  return s;
}

// Both vectors contiguous (transb N).
// Column j of a pair: U over (q0,q1),(q4,q5), V over (q2,q3),(q6,q7) of
// each block of 8; s = lanes(U + V); the rest sequentially.
template <class P>
inline double dot_uv(const double* a, const double* b, int64_t k, int64_t lead) {
  if (lead < 0 || k < 8 + lead) return sequential(a, b, 0, k, 0.0);
  f64x2 u = lead ? first_part(a[0] * b[0]) : simd::zero<f64x2>(), v = simd::zero<f64x2>();
  const int64_t end = lead + ((k - lead) & ~int64_t{7});
  for (int64_t p = lead; p < end; p += 8) {
    u = simd::add(u, simd::mul(P::ld(a + p), P::ld(b + p)));
    v = simd::add(v, simd::mul(P::ld(a + p + 2), P::ld(b + p + 2)));
    u = simd::add(u, simd::mul(P::ld(a + p + 4), P::ld(b + p + 4)));
    v = simd::add(v, simd::mul(P::ld(a + p + 6), P::ld(b + p + 6)));
  }
  return sequential(a, b, end, k, lanes(simd::add(u, v)));
}

// Column j+1 of a pair: one chain over the pairs of every block of 8.
template <class P>
inline double dot_chain(const double* a, const double* b, int64_t k, int64_t lead) {
  if (lead < 0 || k < 8 + lead) return sequential(a, b, 0, k, 0.0);
  f64x2 u = lead ? first_part(a[0] * b[0]) : simd::zero<f64x2>();
  const int64_t end = lead + ((k - lead) & ~int64_t{7});
  for (int64_t p = lead; p < end; p += 2) u = simd::add(u, simd::mul(P::ld(a + p), P::ld(b + p)));
  return sequential(a, b, end, k, lanes(u));
}

// Last column, rows in groups of four: one chain over all pairs.
template <class P>
inline double dot_pairs(const double* a, const double* b, int64_t k, int64_t lead) {
  if (lead < 0 || k < 2 + lead) return sequential(a, b, 0, k, 0.0);
  f64x2 u = lead ? first_part(a[0] * b[0]) : simd::zero<f64x2>();
  const int64_t end = lead + ((k - lead) & ~int64_t{1});
  for (int64_t p = lead; p < end; p += 2) u = simd::add(u, simd::mul(P::ld(a + p), P::ld(b + p)));
  return sequential(a, b, end, k, lanes(u));
}

// Last column, the rows left over: four chains, one per pair of a block.
template <class P>
inline double dot_w4(const double* a, const double* b, int64_t k, int64_t lead) {
  if (lead < 0 || k < 8 + lead) return sequential(a, b, 0, k, 0.0);
  f64x2 w[4] = {lead ? first_part(a[0] * b[0]) : simd::zero<f64x2>(), simd::zero<f64x2>(),
                simd::zero<f64x2>(), simd::zero<f64x2>()};
  const int64_t end = lead + ((k - lead) & ~int64_t{7});
  for (int64_t p = lead; p < end; p += 8)
    for (int t = 0; t < 4; ++t) w[t] = simd::add(w[t], simd::mul(P::ld(a + p + 2 * t), P::ld(b + p + 2 * t)));
  return sequential(a, b, end, k, lanes(simd::add(simd::add(w[0], w[1]), simd::add(w[2], w[3]))));
}

// Transposed B, last column: b[p * ldb] is op(B)(p, j).
template <class P>
inline double dot_t_last(const double* a, const double* b, int64_t ldb, int64_t k) {
  const int64_t g = k / 4;
  auto pair_of_groups = [&](int64_t g0) {  // P(g0, g0 + 1)
    const int64_t p0 = 4 * g0, p1 = p0 + 4;
    f64x2 r = simd::mul(simd::broadcast_pair<f64x2>(a[p0], a[p1]),
                        simd::broadcast_pair<f64x2>(b[p0 * ldb], b[p1 * ldb]));
    for (int t = 1; t < 4; ++t)
      r = simd::add(r, simd::mul(simd::broadcast_pair<f64x2>(a[p0 + t], a[p1 + t]),
                                 simd::broadcast_pair<f64x2>(b[(p0 + t) * ldb], b[(p1 + t) * ldb])));
    return r;
  };
  double s = 0.0;
  int64_t gi = 0;
  if (g >= 8) {
    f64x2 x = simd::zero<f64x2>(), y = simd::zero<f64x2>();
    for (; gi + 8 <= g; gi += 8) {
      x = simd::add(x, pair_of_groups(gi));
      y = simd::add(y, pair_of_groups(gi + 2));
      x = simd::add(x, pair_of_groups(gi + 4));
      y = simd::add(y, pair_of_groups(gi + 6));
    }
    s = lanes(simd::add(x, y));
  }
  if (P::leftover_pairs && gi + 2 <= g) {
    f64x2 z = first_part(s);
    for (; gi + 2 <= g; gi += 2) z = simd::add(z, pair_of_groups(gi));
    s = lanes(z);
  }
  for (; gi < g; ++gi) {
    const int64_t p = 4 * gi;
    s = s + (((a[p] * b[p * ldb] + a[p + 1] * b[(p + 1) * ldb]) + a[p + 2] * b[(p + 2) * ldb]) +
             a[p + 3] * b[(p + 3) * ldb]);
  }
  for (int64_t p = 4 * g; p < k; ++p) s = s + a[p] * b[p * ldb];
  return s;
}

inline double finish(double s, double alpha, double beta, const double* c) {
  return beta == 0.0 ? alpha * s : beta * *c + alpha * s;
}

// Beta step on one column of C.
template <class P>
inline void beta_column(double* c, int64_t m, double beta) {
  if (beta == 1.0) return;
  int64_t i = 0;
  if (beta == 0.0) {
    for (; i + 2 <= m; i += 2) P::st(c + i, simd::zero<f64x2>());
    if (i < m) c[i] = 0.0;
    return;
  }
  const f64x2 vb = simd::broadcast<f64x2>(beta);
  for (; i + 2 <= m; i += 2) P::st(c + i, simd::mul(P::ld(c + i), vb));
  if (i < m) c[i] = c[i] * beta;
}

// Update form, one column: C(:, j) += A(:, p) * bp for p in [p0, p1).
template <class P>
inline void update_column(double* c, const double* a, int64_t lda, int64_t m, const double* bs,
                          int64_t p0, int64_t p1) {
  int64_t i = 0;
  for (; i + 2 <= m; i += 2) {
    f64x2 v = P::ld(c + i);
    for (int64_t p = p0; p < p1; ++p)
      v = simd::add(v, simd::mul(P::ld(a + i + p * lda), simd::broadcast<f64x2>(bs[p - p0])));
    P::st(c + i, v);
  }
  if (i < m) {
    double v = c[i];
    for (int64_t p = p0; p < p1; ++p) v = v + a[i + p * lda] * bs[p - p0];
    c[i] = v;
  }
}

template <class P>
void gemm(const char* transa, const char* transb, const int64_t* m_, const int64_t* n_, const int64_t* k_,
          const double* alpha_, const double* a, const int64_t* lda_, const double* b,
          const int64_t* ldb_, const double* beta_, double* c, const int64_t* ldc_) {
  const int64_t m = *m_, n = *n_, k = *k_, lda = *lda_, ldb = *ldb_, ldc = *ldc_;
  if (m <= 0 || n <= 0) return;
  const double alpha = *alpha_, beta = *beta_;
  const bool an = l3::letter_is_n(transa), bn = l3::letter_is_n(transb);
  auto opb = [&](int64_t p, int64_t j) { return bn ? b[p + j * ldb] : b[j + p * ldb]; };

  if (an) {
    for (int64_t j = 0; j < n; j += 2) {
      const int64_t cols = j + 1 < n ? 2 : 1;
      for (int64_t t = 0; t < cols; ++t) beta_column<P>(c + (j + t) * ldc, m, beta);
      // K in steps of 8, 4, 2, 1: each step's scaled B values are formed
      // first, then added into the column in increasing p.
      for (int64_t p0 = 0; p0 < k;) {
        const int64_t len = k - p0 >= 8 ? 8 : k - p0 >= 4 ? 4 : k - p0 >= 2 ? 2 : 1;
        for (int64_t t = 0; t < cols; ++t) {
          double bs[8];
          for (int64_t q = 0; q < len; ++q) bs[q] = alpha * opb(p0 + q, j + t);
          update_column<P>(c + (j + t) * ldc, a, lda, m, bs, p0, p0 + len);
        }
        p0 += len;
      }
    }
    return;
  }

  const int64_t pairs = n & ~int64_t{1};
  for (int64_t j = 0; j < pairs; j += 2) {
    double* c0 = c + j * ldc;
    double* c1 = c0 + ldc;
    for (int64_t i = 0; i < m; ++i) {
      const double* ai = a + i * lda;
      double s0, s1;
      if (bn) {
        const int64_t lead = lead_of<P>(ai);
        s0 = dot_uv<P>(ai, b + j * ldb, k, lead);
        s1 = dot_chain<P>(ai, b + (j + 1) * ldb, k, lead);
      } else {
        // Both columns at once: lane t is column j + t.
        f64x2 s = simd::zero<f64x2>();
        const int64_t k4 = k & ~int64_t{3};
        for (int64_t p = 0; p < k4; p += 4) {
          auto q = [&](int64_t pp) {
            return simd::mul(simd::broadcast<f64x2>(ai[pp]), P::ld(b + j + pp * ldb));
          };
          s = simd::add(s, simd::add(simd::add(simd::add(q(p + 3), q(p + 2)), q(p + 1)), q(p)));
        }
        for (int64_t p = k4; p < k; ++p)
          s = simd::add(s, simd::mul(simd::broadcast<f64x2>(ai[p]), P::ld(b + j + p * ldb)));
        alignas(16) double t[2];
        simd::store(t, s);
        s0 = t[0], s1 = t[1];
      }
      c0[i] = finish(s0, alpha, beta, c0 + i);
      c1[i] = finish(s1, alpha, beta, c1 + i);
    }
  }
  if (n & 1) {
    const int64_t j = n - 1;
    double* cj = c + j * ldc;
    const double* bj = bn ? b + j * ldb : b + j;
    const int64_t lead = bn ? lead_of<P>(bj) : 0;
    const int64_t m4 = m & ~int64_t{3};
    for (int64_t i = 0; i < m; ++i) {
      const double* ai = a + i * lda;
      double s;
      if (!bn) s = dot_t_last<P>(ai, bj, ldb, k);
      else if (i < m4) s = dot_pairs<P>(ai, bj, k, lead);
      else s = dot_w4<P>(ai, bj, k, lead);
      cj[i] = finish(s, alpha, beta, cj + i);
    }
  }
}

}  // namespace nopack
