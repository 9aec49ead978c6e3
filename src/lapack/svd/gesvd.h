// The SVD driver family: the flexible QR (DGEQR/DGEMQR and their single
// twins) whose factor data wait in thread-local slots for the call that
// applies or forms Q, and the QR factorisation front with automatic offload.
// DGESVD/SGESVD themselves are declared in svd.h.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, option letters by address with their hidden lengths (int64_t,
// never read) last.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/core.h"

namespace qvn {

// ---- QR front with automatic offload ------------------------------------------------------
// The DGEQRF argument list. M and N both at least 8192 with offload on: the
// blocked core inside an offload session; otherwise (and when no session can
// open) the local front. The calling thread's offload status tells what
// happened: 3 offload off, 1 below the offload size, 0 the session run went
// through, -1 the session run was stopped (INFO below -1000), 2 the host
// computed after a refused session, -2 the host fallback is forbidden and
// nothing was computed (INFO = -1002 then, never 0).
#define QVN_GEQRF_OFFLOAD_ARGS(T)                                                          \
  const int64_t *m, const int64_t *n, T *a, const int64_t *lda, T *tau, T *work,          \
      const int64_t *lwork, int64_t *info
void dgeqrf_offload_front(QVN_GEQRF_OFFLOAD_ARGS(double));
void sgeqrf_offload_front(QVN_GEQRF_OFFLOAD_ARGS(float));
#undef QVN_GEQRF_OFFLOAD_ARGS

// ---- flexible QR -----------------------------------------------------------------------------
// A = Q*R by the tall-skinny factorisation or the classic blocked QR, the
// choice recorded in T: T(1) the length T needs, T(2) the method (2
// tall-skinny, 3 classic), T(3) N, T(4) and T(5) the row-block height and
// block count (1 and 1 for classic), T(6..) the method's factor data (the
// reflector scalars for classic). TSIZE or LWORK = -1 or -2: sizes only (A
// is neither read nor written). INFO: 0; -1, -2, -4, -6 (TSIZE), -8 (LWORK),
// reported through XERBLA as "DGEQR " / "SGEQR "; else the method's INFO.
void DGEQR(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* t,
           const int64_t* tsize, double* work, const int64_t* lwork, int64_t* info);
void SGEQR(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* t,
           const int64_t* tsize, float* work, const int64_t* lwork, int64_t* info);
// C := op(Q)*C (SIDE "L") or C*op(Q) ("R"), TRANS "N" or "T", Q from
// DGEQR's A and T. LWORK = -1: WORK(1) := the size. INFO: 0; -1 .. -5, -7,
// -9, -11, -13, reported as "DGEMQR" / "SGEMQR".
#define QVN_GEMQR_ARGS(T)                                                                   \
  const char *side, const char *trans, const int64_t *m, const int64_t *n, const int64_t *k, \
      const T *a, const int64_t *lda, const T *t, const int64_t *tsize, T *c,               \
      const int64_t *ldc, T *work, const int64_t *lwork, int64_t *info, int64_t side_len = 1, \
      int64_t trans_len = 1
void DGEMQR(QVN_GEMQR_ARGS(double));
void SGEMQR(QVN_GEMQR_ARGS(float));
#undef QVN_GEMQR_ARGS

// ---- QR with the factor data kept per thread -----------------------------------------------
// Factor: TSQR = 0 forces the classic QR (scalars in TAU); otherwise DGEQR
// chooses, its T kept in the calling thread's slots (RELEASE = 0) or freed at
// once (RELEASE != 0). A too small LWORK or no memory for T also takes the
// classic QR. LWORK = -1: WORK(1) := the size, and a copy of T's header waits
// in the slots for the consumer's query.
void dgesvd_geqr_tls(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                     double* tau, double* work, const int64_t* lwork, int64_t* info,
                     const int64_t* release, const int64_t* tsqr);
void sgesvd_geqr_tls(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                     float* tau, float* work, const int64_t* lwork, int64_t* info,
                     const int64_t* release, const int64_t* tsqr);
// Consumers: take the thread's T (and clear the slots), apply Q to C or form
// the first N columns of Q in A, free T. Without T they are the classic
// DORMQR / DORGQR on TAU. A T with too little workspace: the classic apply on
// T's scalars (classic method), or DGEMQR with a work buffer of its own
// (tall-skinny method; INFO = -13 / -8 when none can be had).
void dgesvd_gemqr_tls(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                      const int64_t* k, const double* a, const int64_t* lda, const double* tau,
                      double* c, const int64_t* ldc, double* work, const int64_t* lwork,
                      int64_t* info, int64_t side_len = 1, int64_t trans_len = 1);
void sgesvd_gemqr_tls(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                      const int64_t* k, const float* a, const int64_t* lda, const float* tau,
                      float* c, const int64_t* ldc, float* work, const int64_t* lwork,
                      int64_t* info, int64_t side_len = 1, int64_t trans_len = 1);
void dgesvd_orgqr_tls(const int64_t* m, const int64_t* n, const int64_t* k, double* a,
                      const int64_t* lda, const double* tau, double* work,
                      const int64_t* lwork, int64_t* info);
void sgesvd_orgqr_tls(const int64_t* m, const int64_t* n, const int64_t* k, float* a,
                      const int64_t* lda, const float* tau, float* work, const int64_t* lwork,
                      int64_t* info);

// ---- lazily created thread-local slots -------------------------------------------------------
// One static record per slot, constant-initialised. The slot is created on
// its first store; a failed creation leaves it absent and the next store
// tries again. The at-exit callback that frees the index is registered once,
// after the creation that succeeded.
struct lazy_tls_slot {
  uint32_t index;
  uint64_t word;
  lock_word lock;
  std::atomic<uint32_t> flags;  // bit 0: the slot exists
};
#define QVN_LAZY_TLS_SLOT_INIT {0, 0, {0}, {0}}
// Stores value as the calling thread's; false when the slot cannot be had.
bool lazy_tls_slot_store(lazy_tls_slot* slot, void* value);
// The calling thread's value, null when the slot does not exist.
void* lazy_tls_slot_load(lazy_tls_slot* slot);
// At-exit callback (arg: the record): frees the index, clears the flags.
int32_t lazy_tls_slot_free_at_exit(void* arg);

// The four slots of the factor data (length in elements, address).
extern lazy_tls_slot dtsqr_tsize_slot;
extern lazy_tls_slot dtsqr_t_slot;
extern lazy_tls_slot stsqr_tsize_slot;
extern lazy_tls_slot stsqr_t_slot;

// Thread-detach step: frees the factor data that an unpaired factor call of
// the ending thread left in its slots. The slots die with the thread; the
// block they point to would not.
void gesvd_tls_thread_end();

// Test hook: makes the next `count` slot creations fail (as TlsAlloc
// running out of indexes would).
void lazy_tls_test_fail_creations(int32_t count);

}  // namespace qvn
