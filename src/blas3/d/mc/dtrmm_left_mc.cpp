// The left-side recursion of the mc DTRMM: B := op(A)*B in place for an
// order of 9 and more, alpha already applied by the variant.
//
// B is taken in chunks of 1000 columns. In each chunk the triangle is split
// by rows, cutting off blocks of 128 rows (64 once the order is at most
// 128), until a diagonal block has at most 64 rows:
//   (a) the sub-problem whose rows the coupling updates is finished first,
//   (b) one DGEMM adds the off-diagonal block times the other sub-problem's
//       rows, which are still unchanged,
//   (c) then the other sub-problem.
// When op(A) is upper the top rows come first; when it is lower the bottom
// rows do. No step reads a row of B that an earlier step of the same level
// has already overwritten.
//
// A leaf packs the part of its triangle whose order is a multiple of 4 and
// multiplies it into the chunk's whole groups of 4 columns with a
// pack-and-multiply kernel; the 1 to 3 edge rows are coupled in through the
// unpacked DGEMM and multiplied by their own small triangle, and the 1 to 3
// last columns go through the plain multiply with the whole leaf triangle.
#include <cstdint>

#include "blas3/d/dgemm.h"
#include "blas3/d/mc/dtrmm_mc.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

constexpr int64_t chunk_cols = 1000;
constexpr int64_t leaf_rows = 64;

// The couplings C := C + op(A)*B (k = 64 or 128, alpha and beta 1) go
// through the mc DGEMM variant; at these depths it takes the kernel-object
// road without a beta pass.
void coupling_gemm(const char* transa, const int64_t* m, const int64_t* n, const int64_t* k,
                   const double* a, const int64_t* lda, const double* b, double* c,
                   const int64_t* ld) {
  static const double one = 1.0;
  static const char n_letter = 'N';
  dgemm_mc(transa, &n_letter, m, n, k, &one, a, lda, b, ld, &one, c, ld);
}

struct shape {
  bool upper;    // A as stored
  bool notrans;  // op N
  bool op_upper() const { return upper == notrans; }
};

struct leaf_env {
  const char* diag;
  int64_t unit;  // 0: non-unit
  double* packed;
  double* dup;
};

void leaf(shape sh, const leaf_env& env, int64_t M, int64_t nb, const double* a, int64_t lda,
          double* b, int64_t ldb) {
  static const double one = 1.0;
  static const char side = 'L', n_letter = 'N';
  const char uplo = sh.upper ? 'U' : 'L', op = sh.notrans ? 'N' : 'T';
  auto A = [a, lda](int64_t i, int64_t j) { return a + i + j * lda; };
  const int64_t M4 = M - M % 4, Mr = M % 4, nb4 = nb - nb % 4, nbr = nb % 4;
  if (M4 == 0) {
    dtrmm_tri_mul_mc(&side, &uplo, &op, env.diag, &M, &nb, a, &lda, b, &ldb);
    return;
  }
  // Packed block first when op(A) is upper (rows 0..M4-1), last when it is
  // lower (rows Mr..M-1); the lower kernel walks up from the last row.
  const bool up = sh.op_upper();
  const int64_t p0 = up ? 0 : Mr;        // first row of the packed block
  const int64_t e0 = up ? M4 : 0;        // first edge row
  dtrmm_pack_tri_mc(&uplo, &op, env.diag, &M4, A(p0, p0), &lda, env.packed);
  if (up)
    dtrmm_packmul_upper_mc(&M4, &nb4, env.packed, env.dup, b, &ldb, &env.unit);
  else
    dtrmm_packmul_lower_mc(&M4, &nb4, env.packed, env.dup, b + (M - 1), &ldb, &env.unit);
  if (Mr > 0) {
    // op(A)(packed rows, edge rows): A(p0, e0) as stored for op N, A(e0, p0) for op T.
    const double* coupling = sh.notrans ? A(p0, e0) : A(e0, p0);
    dgemm_nopack_mc(&op, &n_letter, &M4, &nb4, &Mr, &one, coupling, &lda, b + e0, &ldb, &one,
                    b + p0, &ldb);
    dtrmm_tri_mul_mc(&side, &uplo, &op, env.diag, &Mr, &nb4, A(e0, e0), &lda, b + e0, &ldb);
  }
  if (nbr > 0)
    dtrmm_tri_mul_mc(&side, &uplo, &op, env.diag, &M, &nbr, a, &lda, b + nb4 * ldb, &ldb);
}

void split(shape sh, const leaf_env& env, int64_t M, int64_t nb, const double* a, int64_t lda,
           double* b, int64_t ldb) {
  if (M <= leaf_rows) {
    leaf(sh, env, M, nb, a, lda, b, ldb);
    return;
  }
  const char op = sh.notrans ? 'N' : 'T';
  const int64_t s = M > 128 ? 128 : 64, M1 = M - s;
  auto A = [a, lda](int64_t i, int64_t j) { return a + i + j * lda; };
  if (sh.op_upper()) {
    // Top M1 rows, coupled to the bottom s rows, then the bottom block.
    split(sh, env, M1, nb, a, lda, b, ldb);
    const double* blk = sh.notrans ? A(0, M1) : A(M1, 0);
    coupling_gemm(&op, &M1, &nb, &s, blk, &lda, b + M1, b, &ldb);
    split(sh, env, s, nb, A(M1, M1), lda, b + M1, ldb);
  } else {
    // Bottom M1 rows, coupled to the top s rows, then the top block.
    split(sh, env, M1, nb, A(s, s), lda, b + s, ldb);
    const double* blk = sh.notrans ? A(s, 0) : A(0, s);
    coupling_gemm(&op, &M1, &nb, &s, blk, &lda, b, b + s, &ldb);
    split(sh, env, s, nb, a, lda, b, ldb);
  }
}

void recursive(shape sh, const char* diag, const int64_t* m, const int64_t* n, const double* a,
               const int64_t* lda, double* b, const int64_t* ldb, double* packed_a,
               double* third) {
  const int64_t N = *n;
  if (N <= 0) return;
  const leaf_env env{diag, (*diag & ~0x20) == 'N' ? 0 : 1, packed_a, third};
  const int64_t M = *m, LDB = *ldb;
  for (int64_t j = 0; j < N; j += chunk_cols) {
    const int64_t nb = N - j < chunk_cols ? N - j : chunk_cols;
    split(sh, env, M, nb, a, *lda, b + j * LDB, LDB);
  }
}

}  // namespace

void dtrmm_recursive_left_upper_n_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t) {
  (void)packed_b;
  recursive({true, true}, diag, m, n, a, lda, b, ldb, packed_a, third);
}
void dtrmm_recursive_left_lower_n_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t) {
  (void)packed_b;
  recursive({false, true}, diag, m, n, a, lda, b, ldb, packed_a, third);
}
void dtrmm_recursive_left_upper_t_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t) {
  (void)packed_b;
  recursive({true, false}, diag, m, n, a, lda, b, ldb, packed_a, third);
}
void dtrmm_recursive_left_lower_t_mc(QVN_DTRMM_RECURSIVE_ARGS, int64_t) {
  (void)packed_b;
  recursive({false, false}, diag, m, n, a, lda, b, ldb, packed_a, third);
}

QVN_TARGET_NS_END
