// dtranspose_rec, stranspose_rec: in-place transpose of a square matrix
// (OP "T") and the transposed exchange of two rectangular blocks (OP "E").
//
// Arguments (by address): OP, M, N, A, LDA, B, LDB, then the length of OP
// (not read). "T" transposes the leading M by M part of A (N, B and LDB are
// not read); "E" exchanges A(i, j) with B(j, i) for i <= M, j <= N. OP is
// compared exactly, upper case; any other letter does nothing.
// INFO: none; nothing is checked.
//
// A matrix of order 129 or more is cut into 128 by 128 tiles: the diagonal
// tiles are transposed in place and each tile below the diagonal is exchanged
// with its mirror, so every element off the diagonal moves once and the tiles
// in flight stay in cache. Inside a tile data move in 4 by 4 blocks read and
// written as four contiguous elements per column; no work memory is used.
#include "lapack/svd/bdsqr.h"

namespace qvn {
namespace {

constexpr int64_t tile = 128;

// The 4 by 4 block at p (leading dimension ld) into r by rows: r[i][j] = p(i, j),
// read one column (four contiguous elements) at a time.
template <class E>
inline void load_rows(const E* p, int64_t ld, E (&r)[4][4]) {
  for (int j = 0; j < 4; ++j) {
    const E* col = p + j * ld;
    E c0 = col[0], c1 = col[1], c2 = col[2], c3 = col[3];
    r[0][j] = c0;
    r[1][j] = c1;
    r[2][j] = c2;
    r[3][j] = c3;
  }
}

template <class E>
inline void store_block(E* p, int64_t ld, const E (&r)[4][4]) {
  // Writes r[j] as column j: the block stored is r transposed.
  for (int j = 0; j < 4; ++j) {
    E* col = p + j * ld;
    col[0] = r[j][0];
    col[1] = r[j][1];
    col[2] = r[j][2];
    col[3] = r[j][3];
  }
}

// Exchange, transposed, the 4 by 4 blocks at p and q.
template <class E>
inline void swap_blocks(E* p, int64_t lp, E* q, int64_t lq) {
  E tp[4][4], tq[4][4];
  load_rows(p, lp, tp);
  load_rows(q, lq, tq);
  store_block(p, lp, tq);
  store_block(q, lq, tp);
}

template <class E>
inline void transpose_block(E* p, int64_t ld) {
  E t[4][4];
  load_rows(p, ld, t);
  store_block(p, ld, t);
}

// A(i, j) <-> B(j, i) for i < m, j < n.
template <class E>
void exchange(int64_t m, int64_t n, E* a, int64_t lda, E* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const int64_t m4 = m & ~int64_t{3}, n4 = n & ~int64_t{3};
  for (int64_t j = 0; j < n4; j += 4)
    for (int64_t i = 0; i < m4; i += 4) swap_blocks(a + i + j * lda, lda, b + j + i * ldb, ldb);
  // Rows beyond the last full block row, over the full block columns.
  for (int64_t j = 0; j < n4; ++j)
    for (int64_t i = m4; i < m; ++i) {
      E t = a[i + j * lda];
      a[i + j * lda] = b[j + i * ldb];
      b[j + i * ldb] = t;
    }
  // Columns beyond the last full block column, every row.
  for (int64_t j = n4; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      E t = a[i + j * lda];
      a[i + j * lda] = b[j + i * ldb];
      b[j + i * ldb] = t;
    }
}

// Order m <= 128.
template <class E>
void transpose_base(int64_t m, E* a, int64_t lda) {
  if (m <= 0) return;
  const int64_t m4 = m & ~int64_t{3};
  for (int64_t k = 0; k < m4; k += 4) {
    transpose_block(a + k + k * lda, lda);
    for (int64_t l = k + 4; l < m4; l += 4) swap_blocks(a + l + k * lda, lda, a + k + l * lda, lda);
    // The last r rows of this block column against the last r columns.
    for (int64_t j = k; j < k + 4; ++j)
      for (int64_t i = m4; i < m; ++i) {
        E t = a[i + j * lda];
        a[i + j * lda] = a[j + i * lda];
        a[j + i * lda] = t;
      }
  }
  for (int64_t j = m4; j < m; ++j)
    for (int64_t i = j + 1; i < m; ++i) {
      E t = a[i + j * lda];
      a[i + j * lda] = a[j + i * lda];
      a[j + i * lda] = t;
    }
}

template <class E>
void transpose_rec(const char* op, const int64_t* m_, const int64_t* n_, E* a,
                   const int64_t* lda_, E* b, const int64_t* ldb_) {
  const int64_t m = *m_, lda = *lda_;
  if (*op == 'E') {
    exchange(m, *n_, a, lda, b, *ldb_);
    return;
  }
  if (*op != 'T') return;
  if (m <= tile) {
    transpose_base(m, a, lda);
    return;
  }
  for (int64_t s = 0; s < m; s += tile) {
    const int64_t bs = m - s < tile ? m - s : tile;
    transpose_base(bs, a + s + s * lda, lda);
    for (int64_t r = s + tile; r < m; r += tile) {
      const int64_t c = m - r < tile ? m - r : tile;
      exchange(c, bs, a + r + s * lda, lda, a + s + r * lda, lda);
    }
  }
}

}  // namespace

void dtranspose_rec(const char* op, const int64_t* m, const int64_t* n, double* a,
                    const int64_t* lda, double* b, const int64_t* ldb, int64_t) {
  transpose_rec(op, m, n, a, lda, b, ldb);
}
void stranspose_rec(const char* op, const int64_t* m, const int64_t* n, float* a,
                    const int64_t* lda, float* b, const int64_t* ldb, int64_t) {
  transpose_rec(op, m, n, a, lda, b, ldb);
}

}  // namespace qvn
