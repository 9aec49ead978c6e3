// The solve kernels of the mc DTRSM leaves (see dtrsm_mc.h): X*op(A) = B in
// strips of four rows (right side) and op(A)*X = B in strips of four columns
// (left side), against the packed triangle.
//
// Both sides run one block solve. For a block of four unknowns, eight
// two-lane accumulators (four unknowns by two lane pairs) start at +0.0 and
// take, in increasing k, the products of every earlier solved unknown (read
// back from the work area, where each solved pair is kept aligned) with the
// block's rectangle row k; then the diagonal block adds its own earlier
// unknowns in order and each unknown becomes (b - acc)*r. So every solved
// value is one chain over all earlier unknowns in increasing order, whatever
// the blocking. The pack holds every coefficient twice, so one multiply
// applies it to both lanes of a pair.
//
// The right side reads and writes B pairs (two rows of one column) as one
// aligned access when B's first element is on a 16-byte boundary and ldb is
// even, as two halves otherwise; the left side's pairs are two columns of
// one row, always moved as two halves. The lower-triangle (right) and
// upper-triangle (left) kernels walk B backward; their packs are laid out in
// the same reversed order, so the arithmetic is the same.
#include "blas3/d/mc/dtrsm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

// First slot of row p in a diagonal block of ten pairs: d(0) t01 t02 t03
// d(1) t12 t13 d(2) t23 d(3).
constexpr int kRowSlot[4] = {0, 4, 7, 9};

// The rectangle rows k < off of a block column (four pairs each) against
// the strip's solved unknowns in the work area (two pairs each).
QVN_SIMD_INLINE void update(int64_t off, const double* rect, const double* w, v2 (&acc)[4][2]) {
  for (int64_t k0 = 0; k0 < off; k0 += 4)
    for (int64_t k = k0; k < k0 + 4; ++k) {
      const v2 x0 = simd::load<v2>(w + 4 * k), x1 = simd::load<v2>(w + 4 * k + 2);
      for (int q = 0; q < 4; ++q) {
        const v2 t = simd::load<v2>(rect + 8 * k + 2 * q);
        acc[q][0] = simd::add(acc[q][0], simd::mul(t, x0));
        acc[q][1] = simd::add(acc[q][1], simd::mul(t, x1));
      }
    }
}

// The first T unknowns of a block from their diagonal block; ba moves the
// B pairs, w receives the solved pairs of the block's unknowns.
template <int T, bool Unit, class BA>
QVN_SIMD_INLINE void solve_block(v2 (&acc)[4][2], const double* diag, const BA& ba, double* w) {
  v2 x[4][2];
  for (int q = 0; q < T; ++q) {
    for (int p = 0; p < q; ++p) {
      const v2 t = simd::load<v2>(diag + 2 * (kRowSlot[p] + q - p));
      for (int h = 0; h < 2; ++h) acc[q][h] = simd::add(acc[q][h], simd::mul(t, x[p][h]));
    }
    for (int h = 0; h < 2; ++h) {
      v2 v = simd::sub(ba.load(q, h), acc[q][h]);
      if (!Unit) v = simd::mul(v, simd::load<v2>(diag + 2 * kRowSlot[q]));
      x[q][h] = v;
      ba.store(q, h, v);
      simd::store(w + 4 * q + 2 * h, v);
    }
  }
}

// One strip: blocks of four unknowns, then a tail of 1 to 3. ba_at(off)
// gives the B accessor of the block that starts at unknown off; pre(off, t)
// is called before each block's update.
template <bool Unit, class BAt, class Pre>
QVN_SIMD_INLINE void strip(int64_t count, const double* pack, double* w, BAt ba_at, Pre pre) {
  const double* pk = pack;
  int64_t off = 0;
  for (; off + 4 <= count; off += 4) {
    v2 acc[4][2];
    for (auto& r : acc) r[0] = r[1] = simd::zero<v2>();
    pre(off, 4);
    update(off, pk, w, acc);
    solve_block<4, Unit>(acc, pk + 8 * off, ba_at(off), w + 4 * off);
    pk += 8 * off + 20;
  }
  const int64_t t = count - off;
  if (t <= 0) return;
  v2 acc[4][2];
  for (auto& r : acc) r[0] = r[1] = simd::zero<v2>();
  pre(off, t);
  // The whole rectangle row is multiplied; the zero-filled columns' sums
  // are discarded.
  update(off, pk, w, acc);
  if (t == 1) solve_block<1, Unit>(acc, pk + 8 * off, ba_at(off), w + 4 * off);
  else if (t == 2) solve_block<2, Unit>(acc, pk + 8 * off, ba_at(off), w + 4 * off);
  else solve_block<3, Unit>(acc, pk + 8 * off, ba_at(off), w + 4 * off);
}

// ---- right side ------------------------------------------------------------------

// The block's columns of one strip: column q of the block at base + q*cstep,
// its first row pair there and the second `second` doubles away.
template <bool Aligned>
struct right_access {
  double* base;
  int64_t cstep, second;
  QVN_SIMD_INLINE double* at(int q, int h) const { return base + q * cstep + h * second; }
  QVN_SIMD_INLINE v2 load(int q, int h) const {
    const double* p = at(q, h);
    if (Aligned) return simd::load<v2>(p);
    return v2{_mm_loadh_pd(_mm_load_sd(p), p + 1)};
  }
  QVN_SIMD_INLINE void store(int q, int h, v2 v) const {
    double* p = at(q, h);
    if (Aligned) return simd::store(p, v);
    _mm_storel_pd(p, v.v);
    _mm_storeh_pd(p + 1, v.v);
  }
};

template <bool Back, bool Aligned, bool Unit>
void right_strips(int64_t strips, int64_t n, const double* pack, double* work, int64_t stride,
                  double* b, int64_t ldb) {
  const int64_t cstep = Back ? -ldb : ldb, second = Back ? -2 : 2;
  for (int64_t s = 0; s < strips; ++s) {
    double* p = b + (Back ? -4 * s : 4 * s);
    auto ba_at = [&](int64_t off) { return right_access<Aligned>{p + off * cstep, cstep, second}; };
    // The line of the pair at the lower address of each column of the block.
    auto pre = [&](int64_t off, int64_t t) {
      for (int64_t q = 0; q < t; ++q) simd::prefetch(p + (off + q) * cstep + (Back ? -2 : 0), 0);
    };
    strip<Unit>(n, pack, work + s * stride, ba_at, pre);
  }
}

template <bool Back>
void right_kernel(const int64_t* rows, const int64_t* cols, const double* pack, double* work,
                  const int64_t* stride, double* b, const int64_t* ldb, const int64_t* diag) {
  const int64_t strips = *rows / 4, n = *cols, ld = *ldb, st = *stride;
  if (strips < 1 || n < 1) return;
  // The pointer handed in and 8*ldb (-8*ldb backward) on a 16-byte grid:
  // B's first element aligned and ldb even, either way.
  const bool aligned = ((reinterpret_cast<uintptr_t>(b) & 15) == 0) && (ld % 2 == 0);
  const bool unit = *diag != 1;
  if (aligned) {
    if (unit) right_strips<Back, true, true>(strips, n, pack, work, st, b, ld);
    else right_strips<Back, true, false>(strips, n, pack, work, st, b, ld);
  } else {
    if (unit) right_strips<Back, false, true>(strips, n, pack, work, st, b, ld);
    else right_strips<Back, false, false>(strips, n, pack, work, st, b, ld);
  }
}

// ---- left side -------------------------------------------------------------------

// The block's rows of one strip: row q of the block at base + q*rstep, the
// column pair h at columns 2h and 2h+1 of the strip (one element each).
struct left_access {
  double* base;
  int64_t rstep, ldb;
  QVN_SIMD_INLINE v2 load(int q, int h) const {
    const double* p = base + q * rstep + 2 * h * ldb;
    return v2{_mm_loadh_pd(_mm_load_sd(p), p + ldb)};
  }
  QVN_SIMD_INLINE void store(int q, int h, v2 v) const {
    double* p = base + q * rstep + 2 * h * ldb;
    _mm_storel_pd(p, v.v);
    _mm_storeh_pd(p + ldb, v.v);
  }
};

template <bool Back, bool Unit>
void left_strips(int64_t mb, int64_t strips, const double* pack, double* work, int64_t stride,
                 double* b, int64_t ldb) {
  const int64_t rstep = Back ? -1 : 1;
  for (int64_t s = 0; s < strips; ++s) {
    double* p = b + 4 * s * ldb;
    auto ba_at = [&](int64_t off) { return left_access{p + off * rstep, rstep, ldb}; };
    strip<Unit>(mb, pack, work + s * stride, ba_at, [](int64_t, int64_t) {});
  }
}

template <bool Back>
void left_kernel(const int64_t* rows, const int64_t* cols, const double* pack, double* work,
                 const int64_t* stride, double* b, const int64_t* ldb, const int64_t* diag) {
  // Whole row blocks only: a row count that is not a multiple of four
  // (never passed) is not rounded up past the rows the caller owns.
  const int64_t mb = *rows / 4 * 4, strips = *cols / 4, ld = *ldb, st = *stride;
  if (mb < 4 || strips < 1) return;
  if (*diag != 1) left_strips<Back, true>(mb, strips, pack, work, st, b, ld);
  else left_strips<Back, false>(mb, strips, pack, work, st, b, ld);
}

}  // namespace

void dtrsm_kernel_right_upper_mc(const int64_t* rows, const int64_t* cols, const double* pack,
                                 double* work, const int64_t* stride, double* b,
                                 const int64_t* ldb, const int64_t* diag_flag) {
  right_kernel<false>(rows, cols, pack, work, stride, b, ldb, diag_flag);
}

void dtrsm_kernel_right_lower_mc(const int64_t* rows, const int64_t* cols, const double* pack,
                                 double* work, const int64_t* stride, double* b,
                                 const int64_t* ldb, const int64_t* diag_flag) {
  right_kernel<true>(rows, cols, pack, work, stride, b, ldb, diag_flag);
}

void dtrsm_kernel_left_lower_mc(const int64_t* rows, const int64_t* cols, const double* pack,
                                double* work, const int64_t* stride, double* b,
                                const int64_t* ldb, const int64_t* diag_flag) {
  left_kernel<false>(rows, cols, pack, work, stride, b, ldb, diag_flag);
}

void dtrsm_kernel_left_upper_mc(const int64_t* rows, const int64_t* cols, const double* pack,
                                double* work, const int64_t* stride, double* b,
                                const int64_t* ldb, const int64_t* diag_flag) {
  left_kernel<true>(rows, cols, pack, work, stride, b, ldb, diag_flag);
}

QVN_TARGET_NS_END
