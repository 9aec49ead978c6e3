// XDGBBRDM / XSGBBRDM: reduction of an M by N band matrix (KL subdiagonals,
// KU superdiagonals) held in full storage to upper bidiagonal form
// B = Q_b^T*A*P_b by Householder reflectors, chasing each bulge down the
// band; and the two reflector routines of the chase.
//
// Arguments: VECT ("B", "Q", "P", "N"); ORIENT (> 0: Q := Q*Q_b and
// P^T := P_b^T*P^T; <= 0: Q := Q_b^T*Q and P^T := P^T*P_b); M, N (M >= N);
// NQ (the other dimension of Q when M > N); KL, KU; AB, LDAB >= M (zeros
// outside the band; destroyed); Q, LDQ; PT, LDPT; C (not referenced), LDC;
// WORK (2*(KL + KU + max(M, N))); INFO. On return WORK(1..N) holds the
// diagonal of B and WORK(N+1..2N-1) its superdiagonal.
//
// INFO: 0; -1 VECT, -2 M < 0, -3 N < 0 or a wide matrix (0 < M < N), -4
// NQ < 0, -5 KL < 0 or zero where the reduction needs it (KU = 0 too, or
// P wanted), -6 KU < 0 or zero with Q wanted, -8 LDAB < M, -10 LDQ, -12
// LDPT, -14 LDC < 1, each reported once through XERBLA under the routine's
// name; -100 (no report) when the work matrices cannot be had.
//
// Rejected shapes: a wide matrix would make the diagonal output read past
// the M rows of AB, KL = KU = 0 gives a chase block of length 0 and divides
// by it, and the factor groups of 3*KU (left) and 2*KL (right) steps
// divide by zero without a band on their side.
//
// Stored reflectors (factors wanted only): step s keeps in column s below
// the diagonal its first left reflector, then per bulge block the block's
// factor at row s + KL + 1 + j*kb and its vector below; row s keeps right
// of the superdiagonal its first right reflector, then per block the
// factor at column s + 1 + (j + 1)*kb and the vector to its right. The
// first reflectors' factors stay in WORK. The factors are applied in groups
// of steps through apply_blocked.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/bidiag/gbbrdm_prec.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {

namespace gbbrdm {

// The argument checks shared by the front and the reduction; reports under
// name (length len) and returns INFO.
int64_t check_args(const char* vect, int64_t m, int64_t n, int64_t nq, int64_t kl, int64_t ku,
                   int64_t ldab, int64_t ldq, int64_t ldpt, int64_t ldc, const char* name,
                   int64_t len, const int64_t* lwork, int64_t lwork_min) {
  const bool wantq = LSAME(vect, "B", 1, 1) || LSAME(vect, "Q", 1, 1);
  const bool wantpt = LSAME(vect, "B", 1, 1) || LSAME(vect, "P", 1, 1);
  const bool full = m > 0 && n > 0;
  int64_t bad = 0;
  if (!wantq && !wantpt && !LSAME(vect, "N", 1, 1))
    bad = 1;
  else if (m < 0)
    bad = 2;
  else if (n < 0 || (full && n > m))
    bad = 3;
  else if (nq < 0)
    bad = 4;
  else if (kl < 0 || (full && kl == 0 && (ku == 0 || wantpt)))
    bad = 5;
  else if (ku < 0 || (full && ku == 0 && wantq))
    bad = 6;
  else if (ldab < m)
    bad = 8;
  else if (ldq < 1 || (wantq && ldq < std::max<int64_t>(1, m)))
    bad = 10;
  else if (ldpt < 1 || (wantpt && ldpt < std::max<int64_t>(1, n)))
    bad = 12;
  else if (ldc < 1)
    bad = 14;
  else if (lwork != nullptr && *lwork != -1 && *lwork < lwork_min)
    bad = 16;
  if (bad != 0) XERBLA(name, &bad, len);
  return -bad;
}

}  // namespace gbbrdm

namespace {

template <class T>
void house_left(int64_t len, int64_t ncols, T* a, int64_t lda, T* tau, T* work) {
  using P = gbbrdm::prec<T>;
  const int64_t one = 1, lm1 = len - 1, nc1 = ncols + 1;
  const T unit = T(1), zero = T(0);
  T* x = a + 1;
  // ||x||^2 and x against the tail of every column to update, in one pass.
  P::gemv("C", &lm1, &nc1, &unit, x, &lda, x, &one, &zero, work, &one);
  const T thr = P::lamch("S") / P::lamch("E");
  int64_t flag = 0;
  P::needs_scaling(nc1, work, &thr, &flag);
  P::larfg_from_norm2(len, a, x, 1, work, tau, &flag);
  const T beta = *a;
  *a = T(1);
  if (flag == 0) {
    // v = (1, x/(alpha - beta)); the products scale with it.
    P::scal(&lm1, work, x, &one);
    P::scal(&ncols, work, work + 1, &one);
    P::axpy(&ncols, &unit, a + lda, &lda, work + 1, &one);
  } else {
    P::gemv("C", &len, &ncols, &unit, a + lda, &lda, a, &one, &zero, work + 1, &one);
  }
  const T mtau = -*tau;
  P::ger(&len, &ncols, &mtau, a, &one, work + 1, &one, a + lda, &lda);
  *a = beta;
}

template <class T>
void house_right(int64_t nrows, int64_t len, T* a, int64_t lda, T* tau, T* work) {
  using P = gbbrdm::prec<T>;
  const int64_t one = 1, lm1 = len - 1, nr1 = nrows + 1;
  const T unit = T(1), zero = T(0);
  T* x = a + lda;
  P::gemv("N", &nr1, &lm1, &unit, x, &lda, x, &lda, &zero, work, &one);
  const T thr = P::lamch("S") / P::lamch("E");
  int64_t flag = 0;
  P::needs_scaling(nr1, work, &thr, &flag);
  P::larfg_from_norm2(len, a, x, lda, work, tau, &flag);
  const T beta = *a;
  *a = T(1);
  if (flag == 0) {
    P::scal(&lm1, work, x, &lda);
    P::scal(&nrows, work, work + 1, &one);
    P::axpy(&nrows, &unit, a + 1, &one, work + 1, &one);
  } else {
    P::gemv("N", &nrows, &len, &unit, a + 1, &lda, a, &lda, &zero, work + 1, &one);
  }
  const T mtau = -*tau;
  P::ger(&nrows, &len, &mtau, work + 1, &one, a, &lda, a + 1, &lda);
  *a = beta;
}

template <class T>
void xgbbrdm(const char* vect, int64_t orient, int64_t m, int64_t n, int64_t nq, int64_t kl,
             int64_t ku, T* ab, int64_t ldab, T* q, int64_t ldq, T* pt, int64_t ldpt, int64_t ldc,
             T* work, int64_t* info) {
  using P = gbbrdm::prec<T>;
  *info = gbbrdm::check_args(vect, m, n, nq, kl, ku, ldab, ldq, ldpt, ldc, P::core_name, 8,
                             nullptr, 0);
  if (*info != 0) return;
  if (m == 0 || n == 0) return;
  const bool wantq = LSAME(vect, "B", 1, 1) || LSAME(vect, "Q", 1, 1);
  const bool wantpt = LSAME(vect, "B", 1, 1) || LSAME(vect, "P", 1, 1);
  const int64_t kb = kl + ku, kd2 = 2 * kb + 1, mx = std::max(m, n);
  const int64_t ldw = std::max(3 * ku, 2 * kl) + kb - 1;
  const int64_t nqp = n < m ? nq : m;
  T* w1 = nullptr;
  T* w2 = nullptr;
  if (wantq || wantpt) {
    w1 = static_cast<T*>(mem_buffer_alloc(uint64_t(ldw * ldw) * sizeof(T), 128));
    w2 = static_cast<T*>(mem_buffer_alloc(uint64_t(std::max(n, nqp) * ldw) * sizeof(T), 128));
    if (w1 == nullptr || w2 == nullptr) {
      if (w1) mem_buffer_free(w1);
      if (w2) mem_buffer_free(w2);
      *info = -100;
      return;
    }
  }
  auto A = [&](int64_t i, int64_t j) { return ab + (i - 1) + (j - 1) * ldab; };
  auto W = [&](int64_t i) { return work + (i - 1); };
  const int64_t one = 1;

  const int64_t nsteps = m == n ? std::min(m, n) - 1 : std::min(m, n);
  for (int64_t s = 1; s <= nsteps; ++s) {
    int64_t len = std::min(kl + 1, m - s + 1);
    if (len > 1) house_left(len, std::min(n - s, kb), A(s, s), ldab, W(kd2 + s), work);
    len = std::min(n - s, kb);
    if (len > 1)
      house_right(std::min(m - s, ku + 2 * kl), len, A(s, s + 1), ldab, W(kd2 + mx + s + 1), work);
    const int64_t t = m - s - kl;
    const int64_t blocks = t > kb ? (t + kb - 1) / kb : (t > 1 ? 1 : 0);
    for (int64_t j = 0; j < blocks; ++j) {
      const int64_t r = s + kl + 1 + j * kb, col = s + 1 + j * kb;
      len = std::min(m - r + 1, kb);
      const int64_t ncols = std::min(n - col, 2 * kb - 1);
      if (len > 1 && ncols > 0) {
        house_left(len, ncols, A(r, col), ldab, W(kd2 + r), work);
        const int64_t lm1 = len - 1;
        if (wantq) {
          P::copy(&lm1, A(r + 1, col), &one, A(r + 1, s), &one);
          *A(r, s) = *W(kd2 + r);
        }
        for (int64_t i = 1; i < len; ++i) *A(r + i, col) = T(0);
      }
      const int64_t cp = col + kb;
      len = std::min(n - cp + 1, kb);
      const int64_t nrows = std::min(r - 1 + 2 * kb, m) - r;
      if (len > 1 && nrows > 0) {
        house_right(nrows, len, A(r, cp), ldab, W(kd2 + mx + cp), work);
        const int64_t lm1 = len - 1;
        if (wantpt) {
          P::copy(&lm1, A(r, cp + 1), &ldab, A(s, cp + 1), &ldab);
          *A(s, cp) = *W(kd2 + mx + cp);
        }
        for (int64_t i = 1; i < len; ++i) *A(r, cp + i) = T(0);
      }
    }
  }

  if (wantq) {
    const int64_t g = 3 * ku;
    const int64_t ldw2 = orient <= 0 ? ldw : nqp;
    for (int64_t s0 = 1; s0 <= nsteps; s0 += g) {
      const int64_t k = std::min(g, nsteps - s0 + 1);
      T* qs = orient <= 0 ? q + (s0 - 1) : q + (s0 - 1) * ldq;
      P::apply_blocked("C", orient, m - s0 + 1, k, kl + 1, kb, A(s0, s0), ldab, W(kd2 + s0), nqp,
                       qs, ldq, w1, ldw, w2, ldw2);
    }
  }
  if (wantpt) {
    const int64_t np = m > n ? std::min(m, n) - 1 : std::min(m, n) - 2;
    const int64_t g = 2 * kl;
    const int64_t ldw2 = orient > 0 ? ldw : n;
    for (int64_t s0 = 1; s0 <= np; s0 += g) {
      const int64_t k = std::min(g, np - s0 + 1);
      T* ps = orient > 0 ? pt + s0 : pt + s0 * ldpt;
      P::apply_blocked("R", orient, n - s0, k, kb, kb, A(s0, s0 + 1), ldab, W(kd2 + mx + s0 + 1),
                       n, ps, ldpt, w1, ldw, w2, ldw2);
    }
  }

  for (int64_t k = 1; k <= n; ++k) *W(k) = *A(k, k);
  for (int64_t k = 1; k < n; ++k) *W(n + k) = *A(k, k + 1);
  if (w1) mem_buffer_free(w1);
  if (w2) mem_buffer_free(w2);
}

}  // namespace

#define QVN_GBBRDM_CORE(pre, PRE, R)                                                            \
  void x##pre##gbbrdm_house_left(const int64_t* len, const int64_t* ncols, R* a,               \
                                 const int64_t* lda, R* tau, R* work) {                         \
    house_left(*len, *ncols, a, *lda, tau, work);                                               \
  }                                                                                             \
  void x##pre##gbbrdm_house_right(const int64_t* nrows, const int64_t* len, R* a,              \
                                  const int64_t* lda, R* tau, R* work) {                        \
    house_right(*nrows, *len, a, *lda, tau, work);                                              \
  }                                                                                             \
  void X##PRE##GBBRDM(const char* vect, const int64_t* orient, const int64_t* m,               \
                      const int64_t* n, const int64_t* nq, const int64_t* kl, const int64_t* ku, \
                      R* ab, const int64_t* ldab, R* q, const int64_t* ldq, R* pt,              \
                      const int64_t* ldpt, R*, const int64_t* ldc, R* work, int64_t* info,      \
                      int64_t) {                                                                \
    xgbbrdm(vect, *orient, *m, *n, *nq, *kl, *ku, ab, *ldab, q, *ldq, pt, *ldpt, *ldc, work,    \
            info);                                                                              \
  }
QVN_GBBRDM_CORE(d, D, double)
QVN_GBBRDM_CORE(s, S, float)
#undef QVN_GBBRDM_CORE

}  // namespace qvn
