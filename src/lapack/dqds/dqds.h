// The dqds iteration for the singular values of a bidiagonal matrix: the
// driver over the qd array (xLASQ2, called by xLASQ1), one step with
// deflation and shift handling (xLASQ3), the shift choice (xLASQ4), the
// shifted transform (xLASQ5) and the unshifted transform guarded by the
// safe minimum (xLASQ6).
//
// Fortran calling convention: everything by address, 64-bit integers; the
// logical IEEE is a 64-bit integer (non-zero true). The qd array Z keeps
// four entries per row i: Z(4i-3), Z(4i-2) the q of the ping and pong
// arrays, Z(4i-1), Z(4i) their e; PP (0 or 1) names the current array.
#pragma once

#include <cstdint>
#include <utility>

namespace qvn {

// Eigenvalues of the tridiagonal behind the qd array Z(1 ... 2N-1)
// (q1, e1, q2, ..., qN); see lasq2.cpp for the layout on return.
void DLASQ2(const int64_t* n, double* z, int64_t* info);
void SLASQ2(const int64_t* n, float* z, int64_t* info);

void DLASQ3(const int64_t* i0, int64_t* n0, double* z, int64_t* pp, double* dmin,
            double* sigma, double* desig, double* qmax, int64_t* nfail, int64_t* iter,
            int64_t* ndiv, const int64_t* ieee, int64_t* ttype, double* dmin1, double* dmin2,
            double* dn, double* dn1, double* dn2, double* g, double* tau);
void SLASQ3(const int64_t* i0, int64_t* n0, float* z, int64_t* pp, float* dmin, float* sigma,
            float* desig, float* qmax, int64_t* nfail, int64_t* iter, int64_t* ndiv,
            const int64_t* ieee, int64_t* ttype, float* dmin1, float* dmin2, float* dn,
            float* dn1, float* dn2, float* g, float* tau);

void DLASQ4(const int64_t* i0, const int64_t* n0, const double* z, const int64_t* pp,
            const int64_t* n0in, const double* dmin, const double* dmin1, const double* dmin2,
            const double* dn, const double* dn1, const double* dn2, double* tau,
            int64_t* ttype, double* g);
void SLASQ4(const int64_t* i0, const int64_t* n0, const float* z, const int64_t* pp,
            const int64_t* n0in, const float* dmin, const float* dmin1, const float* dmin2,
            const float* dn, const float* dn1, const float* dn2, float* tau, int64_t* ttype,
            float* g);

void DLASQ5(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* tau,
            const double* sigma, double* dmin, double* dmin1, double* dmin2, double* dn,
            double* dnm1, double* dnm2, const int64_t* ieee, const double* eps);
void SLASQ5(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* tau,
            const float* sigma, float* dmin, float* dmin1, float* dmin2, float* dn,
            float* dnm1, float* dnm2, const int64_t* ieee, const float* eps);

void DLASQ6(const int64_t* i0, const int64_t* n0, double* z, const int64_t* pp, double* dmin,
            double* dmin1, double* dmin2, double* dn, double* dnm1, double* dnm2);
void SLASQ6(const int64_t* i0, const int64_t* n0, float* z, const int64_t* pp, float* dmin,
            float* dmin1, float* dmin2, float* dn, float* dnm1, float* dnm2);

}  // namespace qvn

namespace qvn {

// The INFO = 2 exit of xLASQ2: the unfinished block I0 ... N0 gets its shift
// SIGMA back, then every block above it gets back the shift recorded in its
// split marker, and the array is compacted to (q1, e1, q2, e2, ...), the e
// of row N0 and below set to zero. Z holds 4*N entries.
void dlasq2_restore(int64_t n, int64_t i0, int64_t n0, double sigma, double* z);
void slasq2_restore(int64_t n, int64_t i0, int64_t n0, float sigma, float* z);

// Reverses the block I0 ... N0 of the qd array in both the ping and the
// pong halves (each e moved with its row so that it stays after its q), so
// that the iteration works from the block's end of the smaller q. z0 holds
// Z(1) at z0[0].
template <class T>
void dqds_reverse_block(T* z0, int64_t i0, int64_t n0) {
  auto Z = [z0](int64_t k) -> T& { return z0[k - 1]; };
  const int64_t ipn4 = 4 * (i0 + n0);
  for (int64_t j4 = 4 * i0; j4 <= 2 * (i0 + n0 - 1); j4 += 4) {
    std::swap(Z(j4 - 3), Z(ipn4 - j4 - 3));
    std::swap(Z(j4 - 2), Z(ipn4 - j4 - 2));
    std::swap(Z(j4 - 1), Z(ipn4 - j4 - 5));
    std::swap(Z(j4), Z(ipn4 - j4 - 4));
  }
}

}  // namespace qvn
