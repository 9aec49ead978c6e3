// The flexible QR and its thread-local factor data:
//
//   DGEQR, SGEQR      A = Q*R by the tall-skinny factorisation (xGETSQR) or
//                     the classic blocked QR, the choice recorded in T
//   DGEMQR, SGEMQR    Q of xGEQR applied to C
//   xgesvd_geqr_tls   xGEQR with T kept in the calling thread's slots
//   xgesvd_gemqr_tls  Q applied to C from the slots (T freed)
//   xgesvd_orgqr_tls  the first N columns of Q formed in A (T freed)
//
// The SVD driver pairs every factor call with one consumer call of the same
// thread, workspace queries included: a factor query leaves a copy of T's
// five-element header, which the consumer's query reads and frees.
//
// Slot discipline: a consumer takes the thread's T and clears both slots
// before it frees the block, and a factor call frees a block still held in
// the slots (an unpaired factor call) before it stores its own; so no block
// is freed twice and none is lost.
#include <algorithm>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/tsqr.h"
#include "lapack/svd/gesvd.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"

namespace qvn {

lazy_tls_slot dtsqr_tsize_slot = QVN_LAZY_TLS_SLOT_INIT;
lazy_tls_slot dtsqr_t_slot = QVN_LAZY_TLS_SLOT_INIT;
lazy_tls_slot stsqr_tsize_slot = QVN_LAZY_TLS_SLOT_INIT;
lazy_tls_slot stsqr_t_slot = QVN_LAZY_TLS_SLOT_INIT;

namespace {

std::atomic<int32_t> g_fail_creations{0};

bool tls_alloc(uint32_t* index) {
  int32_t left = g_fail_creations.load(std::memory_order_relaxed);
  while (left > 0) {
    if (g_fail_creations.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return false;
  }
  return plat_tls_alloc(index);
}

}  // namespace

void lazy_tls_test_fail_creations(int32_t count) {
  g_fail_creations.store(count, std::memory_order_relaxed);
}

bool lazy_tls_slot_store(lazy_tls_slot* slot, void* value) {
  if (!(slot->flags.load(std::memory_order_acquire) & 1)) {
    spin_lock(&slot->lock);
    if (!(slot->flags.load(std::memory_order_relaxed) & 1)) {
      uint32_t index = 0;
      // The at-exit callback is registered only after a creation that
      // succeeded: a failing TlsAlloc retried on every store would otherwise
      // fill the 32-entry at-exit stack and end the process.
      if (tls_alloc(&index)) {
        slot->index = index;
        slot->word = 0;
        slot->flags.store(1, std::memory_order_release);
        atexit_register(&lazy_tls_slot_free_at_exit, slot);
      }
    }
    spin_unlock(&slot->lock);
  }
  if (!(slot->flags.load(std::memory_order_acquire) & 1)) return false;
  return plat_tls_set(slot->index, value);
}

void* lazy_tls_slot_load(lazy_tls_slot* slot) {
  if (!(slot->flags.load(std::memory_order_acquire) & 1)) return nullptr;
  return plat_tls_get(slot->index);
}

int32_t lazy_tls_slot_free_at_exit(void* arg) {
  auto* slot = static_cast<lazy_tls_slot*>(arg);
  spin_lock(&slot->lock);
  if (slot->flags.load(std::memory_order_relaxed) & 1) {
    slot->flags.store(0, std::memory_order_release);
    plat_tls_free(slot->index);
  }
  spin_unlock(&slot->lock);
  return 0;
}

namespace {

constexpr int64_t k_tall_skinny = 2;
constexpr int64_t k_classic = 3;
constexpr int64_t k_header = 5;

template <class T>
struct prec;

template <>
struct prec<double> {
  using T = double;
  static constexpr int64_t lookup_kind = 1;
  static constexpr const char* geqr_name = "DGEQR ";
  static constexpr const char* gemqr_name = "DGEMQR";
  static constexpr const char* orgqr_name = "DORGQR";
  static lazy_tls_slot* tsize_slot() { return &dtsqr_tsize_slot; }
  static lazy_tls_slot* t_slot() { return &dtsqr_t_slot; }
  static T lwork(int64_t n) { return lwork_to_double(&n); }
  static constexpr auto getsqr = DGETSQR;
  static constexpr auto apply_q = dgetsqr_apply_q;
  static constexpr auto geqrf = dgeqrf_offload_front;
  static constexpr auto ormqr = dormqr_entry;
  static constexpr auto orgqr = dorgqr_entry;
  static constexpr auto laset = dlaset_entry;
  static constexpr auto lacpy = dlacpy_entry;
  static constexpr auto geqr = DGEQR;
  static constexpr auto gemqr = DGEMQR;
};

template <>
struct prec<float> {
  using T = float;
  static constexpr int64_t lookup_kind = 0;
  static constexpr const char* geqr_name = "SGEQR ";
  static constexpr const char* gemqr_name = "SGEMQR";
  static constexpr const char* orgqr_name = "SORGQR";
  static lazy_tls_slot* tsize_slot() { return &stsqr_tsize_slot; }
  static lazy_tls_slot* t_slot() { return &stsqr_t_slot; }
  static T lwork(int64_t n) { return lwork_to_float(&n); }
  static constexpr auto getsqr = SGETSQR;
  static constexpr auto apply_q = sgetsqr_apply_q;
  static constexpr auto geqrf = sgeqrf_offload_front;
  static constexpr auto ormqr = sormqr_entry;
  static constexpr auto orgqr = sorgqr_entry;
  static constexpr auto laset = slaset_entry;
  static constexpr auto lacpy = slacpy_entry;
  static constexpr auto geqr = SGEQR;
  static constexpr auto gemqr = SGEMQR;
};

// A workspace figure read back from an array element (truncated).
template <class T>
int64_t tls_figure(T v) {
  return static_cast<int64_t>(v);
}

void tls_report(const char* name, int64_t* info) {
  const int64_t pos = -*info;
  XERBLA(name, &pos, 6);
}

// ---- xGEQR -------------------------------------------------------------------------------
template <class T>
void geqr(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* t,
          const int64_t* tsize, T* work, const int64_t* lwork, int64_t* info) {
  using P = prec<T>;
  const bool query = *tsize == -1 || *tsize == -2 || *lwork == -1 || *lwork == -2;
  *info = 0;
  if (*m < 0)
    *info = -1;
  else if (*n < 0)
    *info = -2;
  else if (*lda < std::max<int64_t>(1, *m))
    *info = -4;
  else if (*tsize < k_header && !query)
    *info = -6;
  if (*info != 0) {
    tls_report(P::geqr_name, info);
    return;
  }
  bool tall = false;
  if (*m >= *n && *n != 0 && *m >= 200) {
    if (*n > 2500) {
      tall = *m / *n >= 50 && *m > 250;
    } else {
      const int64_t kind = P::lookup_kind, tree = 1, param = 3;
      tall = geqr_tuning_lookup(&kind, &tree, &param, m, n) > 0;
    }
  }
  int64_t need_t = 0, need_w = 0, local = 0;
  const int64_t ask = -1;
  if (tall) {
    P::getsqr(m, n, a, lda, t, tsize, work, &ask, &local);
    need_t = tls_figure(t[0]);
    need_w = tls_figure(work[0]);
  } else {
    P::geqrf(m, n, a, lda, t + k_header, work, &ask, &local);
    t[2] = static_cast<T>(*n);
    need_t = std::min(*m, *n) + k_header;
    need_w = std::max<int64_t>(1, tls_figure(work[0]));
    t[3] = T(1);
    t[4] = T(1);
  }
  t[0] = P::lwork(need_t);
  t[1] = static_cast<T>(tall ? k_tall_skinny : k_classic);
  work[0] = P::lwork(need_w);
  if (!query) {
    if (need_t > *tsize)
      *info = -6;
    else if (*lwork < need_w)
      *info = -8;
    if (*info != 0) {
      tls_report(P::geqr_name, info);
      return;
    }
  } else {
    return;
  }
  if (std::min(*m, *n) == 0) return;
  if (tall)
    P::getsqr(m, n, a, lda, t, tsize, work, lwork, info);
  else
    P::geqrf(m, n, a, lda, t + k_header, work, lwork, info);
  work[0] = P::lwork(need_w);
}

// ---- xGEMQR ------------------------------------------------------------------------------
template <class T>
void gemqr(const char* side, const char* trans, const int64_t* m, const int64_t* n,
           const int64_t* k, const T* a, const int64_t* lda, const T* t, const int64_t* tsize,
           T* c, const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info) {
  using P = prec<T>;
  const bool query = *lwork == -1;
  const bool left = LSAME(side, "L") != 0;
  const bool right = LSAME(side, "R") != 0;
  const int64_t rows = left ? *m : *n;
  *info = 0;
  if (!left && !right)
    *info = -1;
  else if (!LSAME(trans, "N") && !LSAME(trans, "T"))
    *info = -2;
  else if (*m < 0)
    *info = -3;
  else if (*n < 0)
    *info = -4;
  else if (*k < 0 || *k > rows)
    *info = -5;
  else if (*lda < std::max<int64_t>(1, rows))
    *info = -7;
  else if (*tsize < k_header)
    *info = -9;
  if (*info != 0) {
    tls_report(P::gemqr_name, info);
    return;
  }
  const bool tall = t[1] == static_cast<T>(k_tall_skinny);
  const int64_t ldq = std::max<int64_t>(1, *m), ask = -1;
  int64_t need_w = 0, need_t = 0, local = 0;
  if (tall) {
    P::apply_q(side, trans, m, n, k, a, lda, t, tsize, c, &ldq, work, &ask, &local, 1, 1);
    need_w = tls_figure(work[0]);
    need_t = tls_figure(t[0]);
  } else {
    P::ormqr(side, trans, m, n, k, a, lda, t + k_header, c, &ldq, work, &ask, info, 1, 1);
    need_w = tls_figure(work[0]);
    need_t = *k + k_header;
  }
  if (need_t > *tsize && !query)
    *info = -9;
  else if (*ldc < std::max<int64_t>(1, *m) && std::min({*m, *n, *k}) != 0)
    *info = -11;
  else if (*lwork < need_w && !query)
    *info = -13;
  if (*info != 0) {
    tls_report(P::gemqr_name, info);
    return;
  }
  if (query) {
    work[0] = P::lwork(need_w);
    return;
  }
  if (std::min({*m, *n, *k}) == 0) {
    work[0] = T(1);
    return;
  }
  work[0] = P::lwork(need_w);
  if (tall)
    P::apply_q(side, trans, m, n, k, a, lda, t, tsize, c, ldc, work, lwork, &local, 1, 1);
  else
    P::ormqr(side, trans, m, n, k, a, lda, t + k_header, c, ldc, work, lwork, info, 1, 1);
  work[0] = P::lwork(need_w);
}

// ---- the slots ---------------------------------------------------------------------------
template <class T>
void slots_store(int64_t length, T* block) {
  using P = prec<T>;
  // An unpaired factor call may have left a block behind: free it before
  // its address is overwritten.
  if (T* old = static_cast<T*>(lazy_tls_slot_load(P::t_slot()))) {
    lazy_tls_slot_store(P::t_slot(), nullptr);
    lazy_tls_slot_store(P::tsize_slot(), nullptr);
    mem_buffer_free(old);
  }
  // A block whose address cannot be kept would never be freed.
  void* size_value = reinterpret_cast<void*>(static_cast<intptr_t>(length));
  // A block left in the slots when the thread ends is freed by the thread's
  // detach step, which runs only for threads that announced themselves; a
  // block from outside the buffer cache (the cache turned off) did not.
  if (block) plat_thread_attach_note();
  if (block && !lazy_tls_slot_store(P::tsize_slot(), size_value)) {
    mem_buffer_free(block);
    return;
  }
  if (block && !lazy_tls_slot_store(P::t_slot(), block)) {
    lazy_tls_slot_store(P::tsize_slot(), nullptr);
    mem_buffer_free(block);
    return;
  }
  if (!block) {
    lazy_tls_slot_store(P::tsize_slot(), nullptr);
    lazy_tls_slot_store(P::t_slot(), nullptr);
  }
}

// Takes the thread's T: its address (null when none) and length; the slots
// are cleared.
template <class T>
T* slots_take(int64_t* length) {
  using P = prec<T>;
  T* block = static_cast<T*>(lazy_tls_slot_load(P::t_slot()));
  void* size_value = lazy_tls_slot_load(P::tsize_slot());
  *length = static_cast<int64_t>(reinterpret_cast<intptr_t>(size_value));
  if (block) {
    lazy_tls_slot_store(P::t_slot(), nullptr);
    lazy_tls_slot_store(P::tsize_slot(), nullptr);
  }
  return block;
}

template <class T>
T* block_alloc(int64_t elements) {
  return static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(elements) * sizeof(T), 128));
}

// ---- the wrappers ------------------------------------------------------------------------
template <class T>
void geqr_tls(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* tau, T* work,
              const int64_t* lwork, int64_t* info, const int64_t* release,
              const int64_t* tsqr) {
  using P = prec<T>;
  T* block = nullptr;
  int64_t length = 0;
  if (*tsqr == 0) {
    P::geqrf(m, n, a, lda, tau, work, lwork, info);
  } else {
    T tq[k_header] = {};
    const int64_t ask = -1;
    P::geqr(m, n, a, lda, tq, &ask, work, &ask, info);
    const int64_t need = std::max(*n, tls_figure(work[0]));
    if (*lwork == -1) {
      block = block_alloc<T>(k_header);
      if (block) {
        std::copy(tq, tq + k_header, block);
        length = k_header;
      } else {
        P::geqrf(m, n, a, lda, tau, work, lwork, info);
      }
    } else if (need > *lwork) {
      P::geqrf(m, n, a, lda, tau, work, lwork, info);
    } else {
      length = tls_figure(tq[0]);
      block = block_alloc<T>(length);
      if (block)
        P::geqr(m, n, a, lda, block, &length, work, lwork, info);
      else
        P::geqrf(m, n, a, lda, tau, work, lwork, info);
    }
  }
  if (*release != 0 && block) {
    mem_buffer_free(block);
    block = nullptr;
  }
  slots_store<T>(block ? length : 0, block);
}

template <class T>
void gemqr_tls(const char* side, const char* trans, const int64_t* m, const int64_t* n,
               const int64_t* k, const T* a, const int64_t* lda, const T* tau, T* c,
               const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info) {
  using P = prec<T>;
  const int64_t m0 = LSAME(side, "L") ? *m : *n;
  const int64_t ask = -1;
  int64_t length = 0;
  T* t = slots_take<T>(&length);
  if (!t) {
    if (*lwork == -1) {
      P::ormqr(side, trans, m, n, k, a, lda, tau, c, ldc, work, &ask, info, 1, 1);
      work[0] = P::lwork(std::max(m0, tls_figure(work[0])));
    } else {
      P::ormqr(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, 1, 1);
    }
    return;
  }
  P::gemqr(side, trans, m, n, k, a, lda, t, &length, c, ldc, work, &ask, info, 1, 1);
  const int64_t need = std::max(m0, tls_figure(work[0]));
  if (*lwork == -1) {
    work[0] = P::lwork(need);
  } else if (*lwork >= need) {
    P::gemqr(side, trans, m, n, k, a, lda, t, &length, c, ldc, work, lwork, info, 1, 1);
  } else if (t[1] != static_cast<T>(k_tall_skinny)) {
    // The classic method kept its reflector scalars in T, not in TAU.
    P::ormqr(side, trans, m, n, k, a, lda, t + k_header, c, ldc, work, lwork, info, 1, 1);
  } else {
    T* buf = block_alloc<T>(need);
    if (buf) {
      P::gemqr(side, trans, m, n, k, a, lda, t, &length, c, ldc, buf, &need, info, 1, 1);
      mem_buffer_free(buf);
    } else {
      P::gemqr(side, trans, m, n, k, a, lda, t, &length, c, ldc, work, lwork, info, 1, 1);
    }
  }
  mem_buffer_free(t);
}

template <class T>
void orgqr_tls(const int64_t* m, const int64_t* n, const int64_t* k, T* a, const int64_t* lda,
               const T* tau, T* work, const int64_t* lwork, int64_t* info) {
  using P = prec<T>;
  const int64_t ask = -1;
  int64_t length = 0;
  T* t = slots_take<T>(&length);
  if (!t) {
    if (*lwork == -1) {
      P::orgqr(m, n, k, a, lda, tau, work, &ask, info);
      work[0] = P::lwork(std::max(*n, tls_figure(work[0])));
    } else {
      P::orgqr(m, n, k, a, lda, tau, work, lwork, info);
    }
    return;
  }
  const int64_t ldq = std::max<int64_t>(1, *m);
  P::gemqr("L", "N", m, n, k, a, lda, t, &length, work, &ldq, work, &ask, info, 1, 1);
  const int64_t mn = *m * *n;
  const int64_t need = std::max(*n, mn + tls_figure(work[0]));
  if (*lwork == -1) {
    work[0] = P::lwork(need);
    mem_buffer_free(t);
    return;
  }
  T* q = work;
  T* buf = nullptr;
  if (*lwork < need) {
    if (t[1] != static_cast<T>(k_tall_skinny)) {
      // The classic method kept its reflector scalars in T, not in TAU.
      P::orgqr(m, n, k, a, lda, t + k_header, work, lwork, info);
      mem_buffer_free(t);
      return;
    }
    buf = block_alloc<T>(need);
    if (!buf) {
      *info = -8;
      tls_report(P::orgqr_name, info);
      mem_buffer_free(t);
      return;
    }
    q = buf;
  }
  const T zero = T(0), one = T(1);
  const int64_t rest = buf ? need - mn : *lwork - mn;
  P::laset("A", m, n, &zero, &one, q, &ldq, 1);
  P::gemqr("L", "N", m, n, k, a, lda, t, &length, q, &ldq, q + mn, &rest, info, 1, 1);
  P::lacpy("A", m, n, q, &ldq, a, lda, 1);
  if (buf) mem_buffer_free(buf);
  mem_buffer_free(t);
}

template <class T>
void slots_free() {
  int64_t length = 0;
  if (T* block = slots_take<T>(&length)) mem_buffer_free(block);
}

}  // namespace

void gesvd_tls_thread_end() {
  slots_free<double>();
  slots_free<float>();
}

// ---- the named routines ----------------------------------------------------------------------
void DGEQR(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* t,
           const int64_t* tsize, double* work, const int64_t* lwork, int64_t* info) {
  geqr(m, n, a, lda, t, tsize, work, lwork, info);
}
void SGEQR(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* t,
           const int64_t* tsize, float* work, const int64_t* lwork, int64_t* info) {
  geqr(m, n, a, lda, t, tsize, work, lwork, info);
}

void DGEMQR(const char* side, const char* trans, const int64_t* m, const int64_t* n,
            const int64_t* k, const double* a, const int64_t* lda, const double* t,
            const int64_t* tsize, double* c, const int64_t* ldc, double* work,
            const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  gemqr(side, trans, m, n, k, a, lda, t, tsize, c, ldc, work, lwork, info);
}
void SGEMQR(const char* side, const char* trans, const int64_t* m, const int64_t* n,
            const int64_t* k, const float* a, const int64_t* lda, const float* t,
            const int64_t* tsize, float* c, const int64_t* ldc, float* work,
            const int64_t* lwork, int64_t* info, int64_t, int64_t) {
  gemqr(side, trans, m, n, k, a, lda, t, tsize, c, ldc, work, lwork, info);
}

void dgesvd_geqr_tls(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                     double* tau, double* work, const int64_t* lwork, int64_t* info,
                     const int64_t* release, const int64_t* tsqr) {
  geqr_tls(m, n, a, lda, tau, work, lwork, info, release, tsqr);
}
void sgesvd_geqr_tls(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                     float* tau, float* work, const int64_t* lwork, int64_t* info,
                     const int64_t* release, const int64_t* tsqr) {
  geqr_tls(m, n, a, lda, tau, work, lwork, info, release, tsqr);
}

void dgesvd_gemqr_tls(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                      const int64_t* k, const double* a, const int64_t* lda, const double* tau,
                      double* c, const int64_t* ldc, double* work, const int64_t* lwork,
                      int64_t* info, int64_t, int64_t) {
  gemqr_tls(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info);
}
void sgesvd_gemqr_tls(const char* side, const char* trans, const int64_t* m, const int64_t* n,
                      const int64_t* k, const float* a, const int64_t* lda, const float* tau,
                      float* c, const int64_t* ldc, float* work, const int64_t* lwork,
                      int64_t* info, int64_t, int64_t) {
  gemqr_tls(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info);
}

void dgesvd_orgqr_tls(const int64_t* m, const int64_t* n, const int64_t* k, double* a,
                      const int64_t* lda, const double* tau, double* work,
                      const int64_t* lwork, int64_t* info) {
  orgqr_tls(m, n, k, a, lda, tau, work, lwork, info);
}
void sgesvd_orgqr_tls(const int64_t* m, const int64_t* n, const int64_t* k, float* a,
                      const int64_t* lda, const float* tau, float* work, const int64_t* lwork,
                      int64_t* info) {
  orgqr_tls(m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
