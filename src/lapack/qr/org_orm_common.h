// Helpers shared by the routines that form and apply Q: the tuning query,
// the work buffer that completes a short LWORK, and the block-reflector
// routines by precision. Baseline code only.
#pragma once

#include <cstdint>

#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "runtime/mem.h"

namespace qvn {
namespace orgq {

inline int64_t ask(int64_t ispec, const char* name, int64_t n1, int64_t n2, int64_t n3,
                   const char* opts = " ", int64_t opts_len = 1) {
  const int64_t n4 = -1;
  return ILAENV(&ispec, name, opts, &n1, &n2, &n3, &n4, 6, opts_len);
}

// The block workspace: the caller's WORK when it holds `want` elements,
// else a buffer from the cache; `refused` when one was asked for and not
// given (WORK then stands in).
template <class E>
struct work_buffer {
  E* wk;
  E* buf = nullptr;
  bool refused = false;
  work_buffer(E* work, int64_t lwork, int64_t want, int64_t elem_size = sizeof(E)) : wk(work) {
    if (lwork >= want) return;
    if (want > 0)
      buf = static_cast<E*>(mem_buffer_alloc(static_cast<uint64_t>(want * elem_size), 128));
    if (buf)
      wk = buf;
    else
      refused = true;
  }
  void release() {
    if (buf) mem_buffer_free(buf);
    buf = nullptr;
  }
};

template <class T>
inline void larft(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
                  const T* v, const int64_t* ldv, const T* tau, T* t, const int64_t* ldt,
                  int64_t dl, int64_t sl) {
  if constexpr (sizeof(T) == 8)
    DLARFT(direct, storev, n, k, v, ldv, tau, t, ldt, dl, sl);
  else
    SLARFT(direct, storev, n, k, v, ldv, tau, t, ldt, dl, sl);
}

template <class T>
inline void larfb(const char* side, const char* trans, const char* direct, const char* storev,
                  const int64_t* m, const int64_t* n, const int64_t* k, const T* v,
                  const int64_t* ldv, const T* t, const int64_t* ldt, T* c, const int64_t* ldc,
                  T* work, const int64_t* ldwork, int64_t l1, int64_t l2, int64_t l3,
                  int64_t l4) {
  if constexpr (sizeof(T) == 8)
    DLARFB(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork, l1, l2,
           l3, l4);
  else
    SLARFB(side, trans, direct, storev, m, n, k, v, ldv, t, ldt, c, ldc, work, ldwork, l1, l2,
           l3, l4);
}

}  // namespace orgq
}  // namespace qvn
