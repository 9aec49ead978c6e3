// The two leaf drivers of the mc DTRSM recursion as templates over their
// callees, so that the call sequence can be checked with stand-ins and the
// mc target instantiates them with the real pack, kernels, unblocked solver
// and unpacked GEMM (dtrsm_leaf_mc.cpp).
//
// A leaf solves its block in place with alpha 1 (B is already scaled):
// - a non-unit diagonal holding a subnormal entry (its reciprocal can
//   overflow) sends the whole leaf to the unblocked solver, which divides;
// - otherwise the triangle is packed with the reciprocals of its diagonal
//   and a solve kernel takes the part of B whose size is a multiple of four:
//   on the right side the first 4*floor(M/4) rows (the rest, independent of
//   them, go to the unblocked solver); on the left side the 4*floor(M/4)
//   rows solved first (leading for op(A) lower, trailing for op(A) upper)
//   of the first 4*floor(N/4) columns, after which the unpacked GEMM takes
//   their contribution off the 1 to 3 other rows and the unblocked solver
//   finishes those rows and the last N mod 4 columns.
// Results of one leaf can therefore differ in the last bits from a solve
// done wholly by one of the two methods.
//
// Policy P (static members, the callees' own argument lists):
//   pack(side, uplo, trans, diag, n, a, lda, buf)
//   right_upper, right_lower, left_upper, left_lower (the solve kernels)
//   unblocked(11 DTRSM arguments)
//   nopack(13 GEMM arguments)
//
// Pure control code with no vector instructions: an instance is named
// after its policy type, which lives in the instantiating target's
// namespace (or a test's), so objects of different targets never share a
// symbol.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/d/dtrxm.h"

namespace qvn {

// True when a diagonal entry of the order-n triangle has all exponent bits
// 0 and a fraction that is not 0 (either sign). Every entry is visited.
template <class P>
bool dtrsm_leaf_subnormal_diag(int64_t n, const double* a, int64_t lda) {
  bool found = false;
  for (int64_t i = 0; i < n; ++i) {
    uint64_t bits;
    std::memcpy(&bits, a + i + i * lda, sizeof bits);
    found |= ((bits >> 52) & 0x7ff) == 0 && (bits & 0xfffffffffffffULL) != 0;
  }
  return found;
}

template <class P>
void dtrsm_leaf_right(const char* upper, const char* notrans, const char* /*tletter*/,
                      const char* diag, const int64_t* m, const int64_t* n,
                      const double* /*alpha*/, const double* a, const int64_t* lda, double* b,
                      const int64_t* ldb, int64_t level, const dtrsm_level* table) {
  const double one = 1.0;
  const char* uplo = *upper ? "U" : "L";
  const char* trans = *notrans ? "N" : "T";
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t mm = *m, nn = *n, ld = *ldb;
  if (!unit && dtrsm_leaf_subnormal_diag<P>(nn, a, *lda)) {
    P::unblocked("R", uplo, trans, diag, m, n, &one, a, lda, b, ldb);
    return;
  }
  const int64_t flag = unit ? 0 : 1;
  const int64_t m4 = mm / 4 * 4, mr = mm - m4;
  const dtrsm_level& lv = table[level];
  // op(A) upper: solved from column 0; lower: from column N-1, the kernel
  // starting at the first row of the last row pair of column N-1.
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  auto kernel_part = [&] {
    P::pack("R", uplo, trans, diag, n, a, lda, lv.tri_area);
    const int64_t stride = 4 * nn;
    if (op_upper)
      P::right_upper(&m4, n, lv.tri_area, lv.panel_area, &stride, b, ldb, &flag);
    else
      P::right_lower(&m4, n, lv.tri_area, lv.panel_area, &stride, b + ld * (nn - 1) + m4 - 2, ldb,
                     &flag);
  };
  auto rest = [&] { P::unblocked("R", uplo, trans, diag, &mr, n, &one, a, lda, b + m4, ldb); };
  if (op_upper) {
    if (m4 > 0) kernel_part();
    if (mr > 0) rest();
  } else {
    if (mr > 0) rest();
    if (m4 > 0) kernel_part();
  }
}

template <class P>
void dtrsm_leaf_left(const char* upper, const char* notrans, const char* /*tletter*/,
                     const char* diag, const int64_t* m, const int64_t* n, const double* /*alpha*/,
                     const double* a, const int64_t* lda, double* b, const int64_t* ldb,
                     int64_t level, const dtrsm_level* table) {
  const double one = 1.0, minus_one = -1.0;
  const char* uplo = *upper ? "U" : "L";
  const char* trans = *notrans ? "N" : "T";
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t mm = *m, nn = *n, la = *lda, ld = *ldb;
  if (!unit && dtrsm_leaf_subnormal_diag<P>(mm, a, la)) {
    P::unblocked("L", uplo, trans, diag, m, n, &one, a, lda, b, ldb);
    return;
  }
  const int64_t flag = unit ? 0 : 1;
  const int64_t m4 = mm / 4 * 4, mr = mm - m4, n4 = nn / 4 * 4, nr = nn - n4;
  const dtrsm_level& lv = table[level];
  // op(A) upper: the trailing m4 rows are solved first, upward from row
  // M-1, and the leading mr rows last; op(A) lower: the other way round.
  const bool op_upper = (*upper != 0) == (*notrans != 0);
  if (m4 >= 4 && n4 >= 4) {
    const int64_t zero_stride = 0;
    if (op_upper) {
      P::pack("L", uplo, trans, diag, &m4, a + mr + mr * la, lda, lv.tri_area);
      P::left_upper(&m4, &n4, lv.tri_area, lv.panel_area, &zero_stride, b + mm - 1, ldb, &flag);
    } else {
      P::pack("L", uplo, trans, diag, &m4, a, lda, lv.tri_area);
      P::left_lower(&m4, &n4, lv.tri_area, lv.panel_area, &zero_stride, b, ldb, &flag);
    }
    if (mr > 0) {
      // op(A)(other rows, solved rows), stored as A is.
      const double* coupling = op_upper ? (*notrans ? a + mr * la : a + mr)
                                        : (*notrans ? a + m4 : a + m4 * la);
      double* solved = op_upper ? b + mr : b;
      double* other = op_upper ? b : b + m4;
      const double* corner = op_upper ? a : a + m4 + m4 * la;
      P::nopack(trans, "N", &mr, &n4, &m4, &minus_one, coupling, lda, solved, ldb, &one, other,
                ldb);
      P::unblocked("L", uplo, trans, diag, &mr, &n4, &one, corner, lda, other, ldb);
    }
  } else if (mm >= 1 && mm <= 3 && n4 >= 4) {
    P::unblocked("L", uplo, trans, diag, m, &n4, &one, a, lda, b, ldb);
  }
  if (nr > 0) P::unblocked("L", uplo, trans, diag, m, &nr, &one, a, lda, b + n4 * ld, ldb);
}

}  // namespace qvn
