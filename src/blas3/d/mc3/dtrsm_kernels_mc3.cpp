// DTRSM leaf kernels of the mc3 target: the packing of a diagonal block with
// its stored reciprocals, and the solve kernels of both sides.
//
// Arithmetic of every solved value, both sides: one accumulator per element
// starts at +0.0 and takes the products x(b)*L(a, b) in ascending solve
// position b (earlier groups first, then the group's own earlier
// positions), each product rounded before it is added; then x(a) = (b - S)
// times the stored reciprocal D(a) (non-unit) or b - S (unit). No division:
// the packing formed the reciprocals once.
#include "blas3/d/mc3/dtrsm_leaf_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

inline bool is_letter(const char* p, char up) { return (*p & ~0x20) == up; }

// Pair index, inside a group's diagonal part, of L(r, c) (r > c) or D(c)
// (r == c): the group's 4x4 lower triangle column by column.
constexpr int diag_pair(int r, int c) { return (c == 0 ? 0 : c == 1 ? 4 : c == 2 ? 7 : 9) + r - c; }

inline void put_pair(double* p, double v) { p[0] = v; p[1] = v; }

}  // namespace

void dtrsm_pack_diag_inv_mc3(const char* side, const char* uplo, const char* transa,
                             const char* diag, const int64_t* n, const double* a,
                             const int64_t* lda, double* packed) {
  const bool left = is_letter(side, 'L');
  const bool upper = is_letter(uplo, 'U');
  const bool notrans = is_letter(transa, 'N');
  const bool unit = is_letter(diag, 'U');
  const int64_t N = *n, la = *lda;
  if (N <= 0) return;
  // T(i, j) is A(i, j) or A(j, i); T is lower (solved forward) or upper.
  const bool t_is_a = left == notrans;
  const bool forward = t_is_a ? !upper : upper;
  auto index = [N, forward](int64_t pos) { return forward ? pos : N - 1 - pos; };
  auto L = [&](int64_t pa, int64_t pb) {
    const int64_t i = index(pa), j = index(pb);
    return t_is_a ? a[i + j * la] : a[j + i * la];
  };
  const int64_t G = (N + 3) / 4;
  double* out = packed;
  for (int64_t g = 0; g < G; ++g) {
    for (int64_t p = 0; p < 4 * g; ++p)
      for (int c = 0; c < 4; ++c, out += 2) {
        const int64_t pos = 4 * g + c;
        put_pair(out, pos < N ? L(pos, p) : 0.0);
      }
    for (int c = 0; c < 4; ++c)
      for (int r = c; r < 4; ++r) {
        const int64_t pr = 4 * g + r, pc = 4 * g + c;
        double v;
        if (pr >= N) v = 0.0;
        else if (r != c) v = L(pr, pc);
        else if (unit) v = 1.0;
        else {
          const int64_t i = index(pr);
          v = 1.0 / a[i + i * la];
        }
        put_pair(out + 2 * diag_pair(r, c), v);
      }
    out += 20;
  }
}

namespace {

// Side R: four rows of B per block, positions are columns. Fwd walks the
// columns from the first and the blocks down; otherwise from the last
// column and the blocks up, with the row pairs exchanged.
template <bool Fwd, bool NonUnit>
void right_solve(int64_t M4, int64_t N, const double* packed, double* copy, int64_t stride,
                 double* b, int64_t ldb) {
  if (M4 < 4) return;
  const int64_t cs = Fwd ? ldb : -ldb, bs = Fwd ? 4 : -4, so = Fwd ? 2 : -2;
  for (int64_t blk = 0; blk < M4 / 4; ++blk) {
    double* bb = b + blk * bs;
    double* cp = copy + blk * stride;
    const double* tp = packed;
    for (int64_t g = 0; 4 * g < N; ++g) {
      const int64_t t = N - 4 * g < 4 ? N - 4 * g : 4;
      f64x2 acc[4][2];
      for (auto& r : acc) r[0] = r[1] = simd::zero<f64x2>();
      if (g > 0 || NonUnit)
        for (int64_t c = 0; c < t; ++c) {
          const double* col = bb + (4 * g + c) * cs;
          _mm_prefetch(reinterpret_cast<const char*>(Fwd ? col : col - 2), _MM_HINT_T1);
        }
      for (int64_t p = 0; p < 4 * g; ++p) {
        const f64x2 x0 = simd::load<f64x2>(cp + 4 * p), x1 = simd::load<f64x2>(cp + 4 * p + 2);
        for (int c = 0; c < 4; ++c) {
          const f64x2 l = simd::load<f64x2>(tp + 2 * (4 * p + c));
          acc[c][0] = simd::add(acc[c][0], simd::mul(x0, l));
          acc[c][1] = simd::add(acc[c][1], simd::mul(x1, l));
        }
      }
      const double* dp = tp + 32 * g;
      for (int c = 0; c < t; ++c) {
        double* col = bb + (4 * g + c) * cs;
        f64x2 x0 = simd::sub(simd::loadu<f64x2>(col), acc[c][0]);
        f64x2 x1 = simd::sub(simd::loadu<f64x2>(col + so), acc[c][1]);
        if (NonUnit) {
          const f64x2 d = simd::load<f64x2>(dp + 2 * diag_pair(c, c));
          x0 = simd::mul(x0, d);
          x1 = simd::mul(x1, d);
        }
        simd::storeu(col, x0);
        simd::storeu(col + so, x1);
        simd::store(cp + 4 * (4 * g + c), x0);
        simd::store(cp + 4 * (4 * g + c) + 2, x1);
        for (int r = c + 1; r < t; ++r) {
          const f64x2 l = simd::load<f64x2>(dp + 2 * diag_pair(r, c));
          acc[r][0] = simd::add(acc[r][0], simd::mul(x0, l));
          acc[r][1] = simd::add(acc[r][1], simd::mul(x1, l));
        }
      }
      tp += 32 * g + 20;
    }
  }
}

// Side L: four columns of B per panel, positions are rows (step +1 or -1
// from the row passed). B is reached one element at a time.
template <int Step, bool NonUnit>
void left_solve(int64_t rows, int64_t cols, const double* packed, double* copy, int64_t stride,
                double* b, int64_t ldb) {
  if (cols < 4) return;
  for (int64_t pn = 0; pn < cols / 4; ++pn) {
    double* bp = b + 4 * pn * ldb;
    double* cp = copy + pn * stride;
    const double* tp = packed;
    for (int64_t g = 0; g < rows / 4; ++g) {
      f64x2 acc[4][2];
      for (auto& r : acc) r[0] = r[1] = simd::zero<f64x2>();
      for (int64_t q = 0; q < 4 * g; ++q) {
        const f64x2 x01 = simd::load<f64x2>(cp + 4 * q), x23 = simd::load<f64x2>(cp + 4 * q + 2);
        f64x2 l[4];
        for (int k = 0; k < 4; ++k) l[k] = simd::load<f64x2>(tp + 2 * (4 * q + k));
        for (int k = 0; k < 4; ++k) acc[k][0] = simd::add(acc[k][0], simd::mul(l[k], x01));
        for (int k = 0; k < 4; ++k) acc[k][1] = simd::add(acc[k][1], simd::mul(l[k], x23));
      }
      const double* dp = tp + 32 * g;
      for (int k = 0; k < 4; ++k) {
        const int64_t pos = 4 * g + k;
        double* row = bp + pos * Step;
        f64x2 x01 = simd::sub(simd::broadcast_pair<f64x2>(row[0], row[ldb]), acc[k][0]);
        f64x2 x23 = simd::sub(simd::broadcast_pair<f64x2>(row[2 * ldb], row[3 * ldb]), acc[k][1]);
        if (NonUnit) {
          const f64x2 d = simd::load<f64x2>(dp + 2 * diag_pair(k, k));
          x01 = simd::mul(x01, d);
          x23 = simd::mul(x23, d);
        }
        double v[4];
        simd::to_lanes(v, x01);
        simd::to_lanes(v + 2, x23);
        row[0] = v[0];
        row[ldb] = v[1];
        row[2 * ldb] = v[2];
        row[3 * ldb] = v[3];
        simd::store(cp + 4 * pos, x01);
        simd::store(cp + 4 * pos + 2, x23);
        for (int r = k + 1; r < 4; ++r) {
          const f64x2 l = simd::load<f64x2>(dp + 2 * diag_pair(r, k));
          acc[r][0] = simd::add(acc[r][0], simd::mul(l, x01));
          acc[r][1] = simd::add(acc[r][1], simd::mul(l, x23));
        }
      }
      tp += 32 * g + 20;
    }
  }
}

}  // namespace

#define QVN_DTRSM_KERNEL(name, body, dir)                                                      \
  void name(const int64_t* rows, const int64_t* cols, const double* packed, double* copy,     \
            const int64_t* stride, double* b, const int64_t* ldb, const int64_t* nonunit) {   \
    if (*nonunit == 1) body<dir, true>(*rows, *cols, packed, copy, *stride, b, *ldb);         \
    else body<dir, false>(*rows, *cols, packed, copy, *stride, b, *ldb);                      \
  }
QVN_DTRSM_KERNEL(dtrsm_kernel_right_upper_mc3, right_solve, true)
QVN_DTRSM_KERNEL(dtrsm_kernel_right_lower_mc3, right_solve, false)
QVN_DTRSM_KERNEL(dtrsm_kernel_left_upper_mc3, left_solve, -1)
QVN_DTRSM_KERNEL(dtrsm_kernel_left_lower_mc3, left_solve, 1)
#undef QVN_DTRSM_KERNEL

QVN_TARGET_NS_END
