// The avx target's DTRSM leaf drivers and the packing of their diagonal
// block. A leaf solves one diagonal block against one panel of B (alpha is
// already in B): it looks at the diagonal (unit, reciprocals, or the raw
// values when a subnormal entry would make a reciprocal overflow), packs the
// triangle (on the left only the part whose order is a multiple of 4),
// runs one pair of solve kernels over the groups of 8 and 4 right-hand
// sides, and leaves the rest (at most 3 rows and 3 columns on the left, 3
// rows on the right) to the unpacked DGEMM and the unblocked solver.
#include <cstring>

#include "blas3/d/avx/dtrsm_avx_kernels.h"
#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

QVN_SIMD_INLINE bool letter_is(const char* c, char up) { return (*c & ~0x20) == up; }

// The packed stream of an order-n block (see the solve kernels): with
// Recip the diagonal values are 1.0/d, else d; none for a unit diagonal.
template <bool Recip>
void pack(const char* side, const char* uplo, const char* trans, const char* diag,
          const int64_t* n_, const double* a, const int64_t* lda_, double* out) {
  const bool left = letter_is(side, 'L'), upper = !letter_is(uplo, 'L');
  const bool tr = letter_is(trans, 'T'), nounit = letter_is(diag, 'N');
  const int64_t n = *n_, lda = *lda_;
  const bool op_upper = upper != tr;
  const bool fwd = left ? !op_upper : op_upper;
  // Coefficient of the unknown at position q in the equation at position p:
  // op(A)(u, v) on the left, op(A)(v, u) on the right; stored at A(r, c).
  auto c = [&](int64_t p, int64_t q) {
    const int64_t u = fwd ? p : n - 1 - p, v = fwd ? q : n - 1 - q;
    int64_t i = left ? u : v, k = left ? v : u;  // op(A)(i, k)
    return tr ? a[k + i * lda] : a[i + k * lda];
  };
  auto g = [&](int64_t p) {
    const int64_t u = fwd ? p : n - 1 - p;
    const double d = a[u + u * lda];
    *out++ = Recip ? 1.0 / d : d;
  };
  const int64_t nb = n / 4;
  for (int64_t k = 0; k < nb; ++k) {
    for (int64_t j = 0; j < k; ++j)
      for (int s = 0; s < 4; ++s)
        for (int t = 0; t < 4; ++t) *out++ = c(4 * k + t, 4 * j + s);
    for (int t = 0; t < 4; ++t) {
      for (int s = 0; s < t; ++s) *out++ = c(4 * k + t, 4 * k + s);
      if (nounit) g(4 * k + t);
    }
  }
  for (int64_t p = 4 * nb; p < n; ++p) {
    for (int64_t q = 0; q < p; ++q) *out++ = c(p, q);
    if (nounit) g(p);
  }
}

// A subnormal of either sign: exponent field zero, fraction not zero.
QVN_SIMD_INLINE bool subnormal(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return (u & 0x7FF0000000000000ull) == 0 && (u & 0x000FFFFFFFFFFFFFull) != 0;
}

struct pair {
  dtrsm_solve_sig* w8;
  dtrsm_solve_sig* w4;
};
// [side left][op(A) upper][unit, recip, div]
const pair kernels[2][2][3] = {
    {{{dtrsm_solve_right_lower_unit_8_avx, dtrsm_solve_right_lower_unit_4_avx},
      {dtrsm_solve_right_lower_recip_8_avx, dtrsm_solve_right_lower_recip_4_avx},
      {dtrsm_solve_right_lower_div_8_avx, dtrsm_solve_right_lower_div_4_avx}},
     {{dtrsm_solve_right_upper_unit_8_avx, dtrsm_solve_right_upper_unit_4_avx},
      {dtrsm_solve_right_upper_recip_8_avx, dtrsm_solve_right_upper_recip_4_avx},
      {dtrsm_solve_right_upper_div_8_avx, dtrsm_solve_right_upper_div_4_avx}}},
    {{{dtrsm_solve_left_lower_unit_8_avx, dtrsm_solve_left_lower_unit_4_avx},
      {dtrsm_solve_left_lower_recip_8_avx, dtrsm_solve_left_lower_recip_4_avx},
      {dtrsm_solve_left_lower_div_8_avx, dtrsm_solve_left_lower_div_4_avx}},
     {{dtrsm_solve_left_upper_unit_8_avx, dtrsm_solve_left_upper_unit_4_avx},
      {dtrsm_solve_left_upper_recip_8_avx, dtrsm_solve_left_upper_recip_4_avx},
      {dtrsm_solve_left_upper_div_8_avx, dtrsm_solve_left_upper_div_4_avx}}}};

// What both leaves decide first: unit or not, and for a non-unit diagonal
// whether any of its first `scan` entries is subnormal.
struct plan {
  int kind;  // 0 unit, 1 reciprocals, 2 raw values
  dtrsm_pack_sig* packer;
};
QVN_SIMD_INLINE plan choose(const char* diag, int64_t scan, const double* a, int64_t lda) {
  if (letter_is(diag, 'U')) return {0, dtrsm_pack_diag_inv_avx};
  for (int64_t i = 0; i < scan; ++i)
    if (subnormal(a[i * (lda + 1)])) return {2, dtrsm_pack_diag_avx};
  return {1, dtrsm_pack_diag_inv_avx};
}

}  // namespace

void dtrsm_pack_diag_inv_avx(const char* side, const char* uplo, const char* trans,
                             const char* diag, const int64_t* n, const double* a,
                             const int64_t* lda, double* packed) {
  pack<true>(side, uplo, trans, diag, n, a, lda, packed);
}
void dtrsm_pack_diag_avx(const char* side, const char* uplo, const char* trans, const char* diag,
                         const int64_t* n, const double* a, const int64_t* lda, double* packed) {
  pack<false>(side, uplo, trans, diag, n, a, lda, packed);
}

void dtrsm_leaf_left_avx(const char* upper_, const char* opn_, const char*, const char* diag,
                         const int64_t* m_, const int64_t* n_, const double*, const double* a,
                         const int64_t* lda_, double* b, const int64_t* ldb_, int64_t level,
                         const int64_t*, const dtrsm_level* table, const l3_kobj<double>*) {
  const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_;
  double* const tri = table[level].tri_area;
  double* const work = table[level].panel_area;
  const bool upper = *upper_ != 0, opn = *opn_ != 0;
  const char* op = opn ? "N" : "T";
  const char* ul = upper ? "U" : "L";
  const int64_t mr = m % 4, m4 = m - mr, n8 = n - n % 8, n4 = n - n % 4, w4 = n4 - n8,
                nr = n % 4;
  const double one = 1.0, minus_one = -1.0;
  const plan pl = choose(diag, m, a, lda);
  if (n4 == 0) {
    dtrsm_unblocked_avx("L", ul, op, diag, &m, &n, &one, a, &lda, b, &ldb);
    return;
  }
  if (m4 == 0) {
    dtrsm_unblocked_avx("L", ul, op, diag, &m, &n4, &one, a, &lda, b, &ldb);
    if (nr > 0) dtrsm_unblocked_avx("L", ul, op, diag, &m, &nr, &one, a, &lda, b + n4 * ldb, &ldb);
    return;
  }
  // op(A) upper solves backward: the kernels take the bottom m4 rows and the
  // top mr rows come last; op(A) lower the other way round.
  const bool op_upper = upper == opn;
  const int64_t kr = op_upper ? mr : 0;  // first kernel row
  pl.packer("L", ul, op, diag, &m4, a + kr + kr * lda, &lda, tri);
  const pair& kp = kernels[1][op_upper][pl.kind];
  if (n8 > 0) kp.w8(&m4, &n8, tri, work, b + kr, &ldb);
  if (w4 > 0) {
    const int64_t four = 4;
    kp.w4(&m4, &four, tri, work, b + kr + n8 * ldb, &ldb);
  }
  if (mr > 0) {
    // The coupling block of op(A) between the rows still to solve and the
    // solved ones, stored where the case puts it.
    const double* coupling;
    const double* small_a;
    double* rest;  // the rows still to solve
    if (op_upper) {
      coupling = opn ? a + mr * lda : a + mr;
      small_a = a;
      rest = b;
    } else {
      coupling = opn ? a + m4 : a + m4 * lda;
      small_a = a + m4 + m4 * lda;
      rest = b + m4;
    }
    qvn::avx::dgemm_nopack_avx(op, "N", &mr, &n4, &m4, &minus_one, coupling, &lda, b + kr, &ldb,
                               &one, rest, &ldb);
    dtrsm_unblocked_avx("L", ul, op, diag, &mr, &n4, &one, small_a, &lda, rest, &ldb);
  }
  if (nr > 0) dtrsm_unblocked_avx("L", ul, op, diag, &m, &nr, &one, a, &lda, b + n4 * ldb, &ldb);
}

void dtrsm_leaf_right_avx(const char* upper_, const char* opn_, const char*, const char* diag,
                          const int64_t* m_, const int64_t* n_, const double*, const double* a,
                          const int64_t* lda_, double* b, const int64_t* ldb_, int64_t level,
                          const int64_t*, const dtrsm_level* table, const l3_kobj<double>*) {
  const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_;
  double* const tri = table[level].tri_area;
  double* const work = table[level].panel_area;
  const bool upper = *upper_ != 0, opn = *opn_ != 0;
  const char* op = opn ? "N" : "T";
  const char* ul = upper ? "U" : "L";
  const int64_t mr = m % 4, m8 = m - m % 8, m4 = m - mr, w4 = m4 - m8;
  const double one = 1.0;
  const plan pl = choose(diag, n, a, lda);
  if (m4 == 0) {
    dtrsm_unblocked_avx("R", ul, op, diag, &m, &n, &one, a, &lda, b, &ldb);
    return;
  }
  pl.packer("R", ul, op, diag, &n, a, &lda, tri);
  const pair& kp = kernels[0][upper == opn][pl.kind];
  if (m8 > 0) kp.w8(&n, &m8, tri, work, b, &ldb);
  if (w4 > 0) {
    const int64_t four = 4;
    kp.w4(&n, &four, tri, work, b + m8, &ldb);
  }
  if (mr > 0) dtrsm_unblocked_avx("R", ul, op, diag, &mr, &n, &one, a, &lda, b + m4, &ldb);
}

QVN_TARGET_NS_END
