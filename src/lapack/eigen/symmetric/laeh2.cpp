// SLAEH2: C := C*H(1)*H(2)*... for the reflectors of one block of K sweeps
// of the band-to-tridiagonal reduction, in the order the reduction made
// them. The reflectors sit in a staircase: sweep c (0 <= c < K) leaves one
// reflector every K columns, at offsets t = g*K + c + 1. Groups g are taken
// from the deepest up, sweeps in increasing order inside a group; reflectors
// of one sweep touch disjoint columns, so this is the generation order.
//
// For a C with many rows each group is turned into one block reflector
// I - V_g*T_g*V_g^T over a window of at most 2K-1 columns and applied with
// two matrix products per K rows; otherwise (or when the blocked work space
// cannot be had) the reflectors go one at a time.
#include <algorithm>

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas3/s/sgemm.h"
#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/lapack.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

void apply_unblocked(int64_t m, int64_t n, int64_t k, const float* tau, const float* v,
                     int64_t ldv, float* c, int64_t ldc, float* work) {
  const int64_t one = 1;
  const float fone = 1.0f, fzero = 0.0f;
  for (int64_t g = (n - 2) / k; g >= 0; --g) {
    const int64_t t0 = g * k;
    for (int64_t s = 0; s < std::min(n - 1, k); ++s) {
      const int64_t t = t0 + s + 1, len = std::min(k, n - t0 - s);
      if (len <= 1) continue;
      const float* vec = v + (t - 1) + s * ldv;
      float* ct = c + (t - 1) * ldc;
      const float mtau = -tau[t - 1];
      sgemv_dispatch("N", &m, &len, &fone, ct, &ldc, vec, &one, &fzero, work, &one);
      sger_entry(&m, &len, &mtau, work, &one, vec, &one, ct, &ldc);
    }
  }
}

// ws: 5*K*K floats, W1 (2K by K), X (K by K), W2 (2K by K).
void apply_blocked(int64_t m, int64_t n, int64_t k, const float* tau, const float* v,
                   int64_t ldv, float* c, int64_t ldc, float* ws) {
  const int64_t one = 1, k2 = 2 * k;
  const float fone = 1.0f;
  float* w1 = ws;
  float* x = ws + 2 * k * k;
  float* w2 = ws + 3 * k * k;
  for (int64_t g = (n - 2) / k; g >= 0; --g) {
    const int64_t t0 = g * k;
    const int64_t r = std::min(n - t0, 2 * k - 1);
    const int64_t kw = std::min(k, n - t0);
    const int64_t count = std::min(n - t0 - 1, kw);
    std::fill(w1, w1 + 2 * k * k, 0.0f);
    std::fill(w2, w2 + 2 * k * k, 0.0f);
    // W2 := V_g, the group's vectors at their window rows.
    for (int64_t s = 0; s < count; ++s) {
      const int64_t len = std::min(k, n - t0 - s);
      if (len > 1) scopy_dispatch(&len, v + t0 + s + s * ldv, &one, w2 + s + s * k2, &one);
    }
    // W1 := -V_g*T_g, column by column: W1(:, s) = -tau_s*v_s + W1(:, 0:s-1)*y
    // with y = V_g(:, 0:s-1)^T*(-tau_s*v_s).
    for (int64_t s = 0; s < count; ++s) {
      const int64_t len = std::min(k, n - t0 - s);
      if (len <= 1) continue;
      const float mtau = -tau[t0 + s];
      saxpy_dispatch(&len, &mtau, w2 + s + s * k2, &one, w1 + s + s * k2, &one);
      if (s > 0) {
        const float fzero = 0.0f;
        sgemv_dispatch("T", &r, &s, &fone, w2, &k2, w1 + s * k2, &one, &fzero, x, &one);
        sgemv_dispatch("N", &r, &s, &fone, w1, &k2, x, &one, &fone, w1 + s * k2, &one);
      }
    }
    // C(:, window) += (C(:, window)*W1)*W2^T, K rows at a time from the bottom.
    float* cw = c + t0 * ldc;
    for (int64_t rb = (m - 1) / k; rb >= 0; --rb) {
      const int64_t mb = std::min(k, m - rb * k);
      const float fzero = 0.0f;
      SGEMM("N", "N", &mb, &kw, &r, &fone, cw + rb * k, &ldc, w1, &k2, &fzero, x, &k);
      SGEMM("N", "T", &mb, &r, &kw, &fone, x, &k, w2, &k2, &fone, cw + rb * k, &ldc);
    }
  }
}

}  // namespace

void SLAEH2(const int64_t* m_, const int64_t* n_, const int64_t* k_, const float* tau,
            const float* v, const int64_t* ldv, float* c, const int64_t* ldc, float* work) {
  const int64_t m = *m_, n = *n_, k = *k_;
  // A non-positive K has no staircase to walk (the group count would divide
  // by it); every reflector would have length 1 for K = 1.
  if (k <= 1 || n <= 1 || m <= 0) return;
  const int64_t ispec = 3, one = 1, mone = -1;
  const int64_t nx = ILAENV(&ispec, "SLAEH2", " ", n_, &one, &mone, &mone, 6, 1);
  if (nx < m) {
    void* ws = mem_calloc(static_cast<uint64_t>(5 * k * k), 4, 128);
    if (ws != nullptr) {
      apply_blocked(m, n, k, tau, v, *ldv, c, *ldc, static_cast<float*>(ws));
      qvn_free(ws);
      return;
    }
  }
  apply_unblocked(m, n, k, tau, v, *ldv, c, *ldc, work);
}

void slaeh2_fwd(const int64_t* m, const int64_t* n, const int64_t* k, const float* tau,
                const float* v, const int64_t* ldv, float* c, const int64_t* ldc, float* work) {
  SLAEH2(m, n, k, tau, v, ldv, c, ldc, work);
}

}  // namespace qvn
