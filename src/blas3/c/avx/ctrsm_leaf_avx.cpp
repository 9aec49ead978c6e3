// The avx CTRSM leaf drivers: one diagonal block of the recursion against
// its part of B (alpha already applied). The part of the block whose sizes
// suit the micro-kernels is packed once and solved through them; the
// leftover rows and columns go to the unpacked GEMM and the unblocked
// solver. The unblocked solver also takes the whole block when its
// non-unit diagonal holds a subnormal part (whose reciprocal would
// overflow) or when the work areas of the level record are too small for
// what the packing and the kernels would write there.
#include <cstring>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/ctrsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace {

constexpr float k_leaf_one[2] = {1.0f, 0.0f};
constexpr float k_leaf_minus_one[2] = {-1.0f, 0.0f};

inline bool subnormal(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return (u & 0x7F800000u) == 0 && (u & 0x007FFFFFu) != 0;
}

// One element of the diagonal of an order-n block with a subnormal part.
bool subnormal_diagonal(int64_t n, const float* a, int64_t lda) {
  for (int64_t k = 0; k < n; ++k) {
    const float* d = a + 2 * k * (lda + 1);
    if (subnormal(d[0]) || subnormal(d[1])) return true;
  }
  return false;
}

// Bytes of a packed block of order n.
inline int64_t packed_bytes(int64_t n, bool unit) { return 8 * (unit ? n * (n - 1) / 2 : n * (n + 1) / 2); }

// The areas of record `level` hold what the packing and the kernels write.
inline bool areas_fit(const l3_block_level& lv, int64_t packed, int64_t work) {
  return lv.work_diag != nullptr && lv.work_solve != nullptr && packed <= lv.work_diag_bytes &&
         work <= lv.work_solve_bytes;
}

struct leaf_common {
  char op, uplo;
  bool unit;
  float* packed;
  float* work;
};

// The op letter (N, T, or C for both flags 0), the uplo letter, the
// diagonal (non-unit only for N, as the packing and the unblocked solver
// read it, so that every piece of one block agrees) and the two areas.
leaf_common common(const char* upper, const char* notrans, const char* trans_t, const char* diag,
                   const l3_block_level& lv) {
  leaf_common c;
  c.op = *notrans ? 'N' : *trans_t ? 'T' : 'C';
  c.uplo = *upper ? 'U' : 'L';
  c.unit = (*diag & ~0x20) != 'N';
  c.packed = static_cast<float*>(lv.work_diag);
  c.work = static_cast<float*>(lv.work_solve);
  return c;
}

}  // namespace

void ctrsm_leaf_left_avx(const char* upper, const char* notrans, const char* trans_t,
                         const char* diag, const int64_t* m_, const int64_t* n_, const float*,
                         const float* a, const int64_t* lda_, float* b, const int64_t* ldb_,
                         int64_t level, const int64_t*, const l3_block_level* levels,
                         l3_kobj<float>*) {
  const int64_t m = *m_, n = *n_, lda = *lda_, ldb = *ldb_;
  const leaf_common c = common(upper, notrans, trans_t, diag, levels[level]);
  const int64_t mk = m & ~int64_t{3}, mr = m - mk, nk = n & ~int64_t{7}, nr = n - nk;
  const char* L = "L";
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  const bool whole = (!c.unit && subnormal_diagonal(m, a, lda)) ||
                     (mk > 0 && nk > 0 && !areas_fit(levels[level], packed_bytes(mk, c.unit), 64 * mk));
  if (whole) {
    ctrsm_unblocked_avx(L, &c.uplo, &c.op, diag, m_, n_, k_leaf_one, a, lda_, b, ldb_);
    return;
  }
  // op(A) upper: the kernel solves the bottom mk rows (backward), the top
  // mr rows follow; op(A) lower: the top mk rows, then the bottom mr.
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  if (nk > 0) {
    if (mk == 0) {
      ctrsm_unblocked_avx(L, &c.uplo, &c.op, diag, m_, &nk, k_leaf_one, a, lda_, b, ldb_);
    } else {
      const int64_t k0 = op_upper ? mr : 0;  // first row the kernel solves
      ctrsm_pack_diag_inv_left_avx(L, &c.uplo, &c.op, diag, &mk, A(k0, k0), lda_, c.packed);
      ctrsm_solve_avx_sig* kernel =
          op_upper ? (c.unit ? ctrsm_solve_left_upper_unit_avx : ctrsm_solve_left_upper_recip_avx)
                   : (c.unit ? ctrsm_solve_left_lower_unit_avx : ctrsm_solve_left_lower_recip_avx);
      kernel(&mk, &nk, c.packed, c.work, B(k0, 0), ldb_);
      if (mr > 0) {
        const char N = 'N';
        // The solved rows' share of the remainder rows, then their triangle.
        const float* ga;
        const float* gb;
        float* gc;
        const float* ua;
        float* ub;
        if (op_upper) {
          ga = *upper ? A(0, mr) : A(mr, 0);
          gb = B(mr, 0);
          gc = B(0, 0);
          ua = A(0, 0);
          ub = B(0, 0);
        } else {
          ga = *upper ? A(0, mk) : A(mk, 0);
          gb = B(0, 0);
          gc = B(mk, 0);
          ua = A(mk, mk);
          ub = B(mk, 0);
        }
        int64_t gm = mr, gn = nk, gk = mk;
        cgemm_nopack_avx(&c.op, &N, &gm, &gn, &gk, k_leaf_minus_one, ga, lda_, gb, ldb_, k_leaf_one,
                         gc, ldb_);
        ctrsm_unblocked_avx(L, &c.uplo, &c.op, diag, &gm, &gn, k_leaf_one, ua, lda_, ub, ldb_);
      }
    }
  }
  if (nr > 0) {
    int64_t cols = nr;
    ctrsm_unblocked_avx(L, &c.uplo, &c.op, diag, m_, &cols, k_leaf_one, a, lda_, B(0, nk), ldb_);
  }
}

void ctrsm_leaf_right_avx(const char* upper, const char* notrans, const char* trans_t,
                          const char* diag, const int64_t* m_, const int64_t* n_, const float*,
                          const float* a, const int64_t* lda_, float* b, const int64_t* ldb_,
                          int64_t level, const int64_t*, const l3_block_level* levels,
                          l3_kobj<float>*) {
  const int64_t m = *m_, n = *n_, lda = *lda_;
  const leaf_common c = common(upper, notrans, trans_t, diag, levels[level]);
  const int64_t m16 = m & ~int64_t{15}, m8 = m & ~int64_t{7}, mid = m8 - m16, r8 = m - m8;
  const char* R = "R";
  const bool whole =
      (!c.unit && subnormal_diagonal(n, a, lda)) ||
      (m8 > 0 && !areas_fit(levels[level], packed_bytes(n, c.unit), (m16 > 0 ? 128 : 64) * n));
  if (whole) {
    ctrsm_unblocked_avx(R, &c.uplo, &c.op, diag, m_, n_, k_leaf_one, a, lda_, b, ldb_);
    return;
  }
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  int64_t rest = r8;
  float* brest = b + 2 * m8;
  // op(A) lower solves backward; its leftover rows go first, as the
  // forward case's go last (rows are independent either way).
  if (!op_upper && r8 > 0)
    ctrsm_unblocked_avx(R, &c.uplo, &c.op, diag, &rest, n_, k_leaf_one, a, lda_, brest, ldb_);
  if (m8 > 0) {
    ctrsm_pack_diag_inv_right_avx(R, &c.uplo, &c.op, diag, n_, a, lda_, c.packed);
    ctrsm_solve_avx_sig *k16, *k8;
    if (op_upper) {
      k16 = c.unit ? ctrsm_solve_right_upper_unit_m16_avx : ctrsm_solve_right_upper_recip_m16_avx;
      k8 = c.unit ? ctrsm_solve_right_upper_unit_m8_avx : ctrsm_solve_right_upper_recip_m8_avx;
    } else {
      k16 = c.unit ? ctrsm_solve_right_lower_unit_m16_avx : ctrsm_solve_right_lower_recip_m16_avx;
      k8 = c.unit ? ctrsm_solve_right_lower_unit_m8_avx : ctrsm_solve_right_lower_recip_m8_avx;
    }
    int64_t rows16 = m16, rows8 = mid;
    if (m16 > 0) k16(n_, &rows16, c.packed, c.work, b, ldb_);
    if (mid > 0) k8(n_, &rows8, c.packed, c.work, b + 2 * m16, ldb_);
  }
  if (op_upper && r8 > 0)
    ctrsm_unblocked_avx(R, &c.uplo, &c.op, diag, &rest, n_, k_leaf_one, a, lda_, brest, ldb_);
}

QVN_TARGET_NS_END
