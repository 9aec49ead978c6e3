// The LAPACK 32-bit wrappers: Fortran-convention bodies with 32-bit integers
// in front of the 64-bit drivers. Each installs the default error handler,
// makes its own argument check where it has one, widens the integers (and
// the pivots, into a 64-bit scratch), calls the driver with the hidden letter
// lengths, narrows INFO and the pivots back and, in verbose mode, prints one
// line for the call.
#include "entry/wrapper_run.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

int32_t lapack_max1(int32_t v) { return v > 1 ? v : 1; }

// Sets INFO to minus the position and reports the position (positive).
int32_t reject(const char* name, int64_t name_len, int32_t pos, int32_t* info) {
  *info = -pos;
  xerbla_default_call(name, &pos, name_len);
  return 1;
}

bool is_job(const char* job, const char* letters) {
  for (const char* l = letters; *l; ++l) {
    const char one[2] = {*l, '\0'};
    if (LSAME(job, one)) return true;
  }
  return false;
}

int32_t getrf_check(const char* name, const int32_t* m, const int32_t* n, const int32_t* lda,
                    int32_t* info) {
  *info = 0;
  if (*m < 0) return reject(name, 6, 1, info);
  if (*n < 0) return reject(name, 6, 2, info);
  if (*lda < lapack_max1(*m)) return reject(name, 6, 4, info);
  return 0;
}

// Whether the GESV and GETRI drivers will reject these arguments (the
// drivers check and report them themselves). Such a call must not have a
// pivot scratch sized by an n that was never accepted (a huge n asked for
// gigabytes, or ended in a memory report instead of naming the bad
// argument), nor have the caller's pivots read.
bool gesv_rejects(int64_t n, int64_t nrhs, int64_t lda, int64_t ldb) {
  const int64_t floor = n > 1 ? n : 1;
  return n < 0 || nrhs < 0 || lda < floor || ldb < floor;
}
bool getri_rejects(int64_t n, int64_t lda, int64_t lwork) {
  const int64_t floor = n > 1 ? n : 1;
  return n < 0 || lda < floor || (lwork < floor && lwork != -1);
}

int32_t gesvd_check(const char* name, const char* jobu, const char* jobvt, const int32_t* m,
                    const int32_t* n, const int32_t* lda, const int32_t* ldu,
                    const int32_t* ldvt, int32_t* info) {
  *info = 0;
  bool u_all_or_some = LSAME(jobu, "A") || LSAME(jobu, "S");
  if (!is_job(jobu, "ASON")) return reject(name, 6, 1, info);
  if (!is_job(jobvt, "ASON") || (LSAME(jobu, "O") && LSAME(jobvt, "O")))
    return reject(name, 6, 2, info);
  if (*m < 0) return reject(name, 6, 3, info);
  if (*n < 0) return reject(name, 6, 4, info);
  if (*lda < lapack_max1(*m)) return reject(name, 6, 6, info);
  if (*ldu < 1 || (u_all_or_some && *ldu < *m)) return reject(name, 6, 9, info);
  int32_t mn = *m < *n ? *m : *n;
  if (*ldvt < 1 || (LSAME(jobvt, "A") && *ldvt < *n) || (LSAME(jobvt, "S") && *ldvt < mn))
    return reject(name, 6, 11, info);
  return 0;
}

// Each wrapper's flag slot, found by the first letter of its routine's name.
struct precision_slots {
  verbose_slot c, d, s;
};
verbose_slot* slot_of(precision_slots* p, const char* name) {
  return name[0] == 'C' ? &p->c : name[0] == 'D' ? &p->d : &p->s;
}
#define QVN_PRECISION_SLOTS_INIT \
  { QVN_VERBOSE_SLOT_INIT, QVN_VERBOSE_SLOT_INIT, QVN_VERBOSE_SLOT_INIT }
precision_slots g_gesv_slots = QVN_PRECISION_SLOTS_INIT;
precision_slots g_getrf_slots = QVN_PRECISION_SLOTS_INIT;
precision_slots g_getri_slots = QVN_PRECISION_SLOTS_INIT;
precision_slots g_posv_slots = QVN_PRECISION_SLOTS_INIT;
precision_slots g_gesvd_slots = QVN_PRECISION_SLOTS_INIT;
verbose_slot g_ssyev_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_cgeev_slot = QVN_VERBOSE_SLOT_INIT;
#undef QVN_PRECISION_SLOTS_INIT

// Calls the driver with a 64-bit INFO of the wrapper's own, under the verbose
// flag read earlier; the caller's INFO receives its low half before the line
// is printed.
template <class Call, class Describe>
void run_driver(verbose_slot* slot, int32_t flag, int32_t* info, Call call, Describe describe) {
  int64_t info64 = 0;
  verbose_run(
      slot, flag,
      [&] {
        call(&info64);
        *info = info_narrow(info64);
      },
      describe);
}

// The same for a driver that returns `count` pivots through a 64-bit scratch
// of max(1, count) entries. A scratch that cannot be had is reported under
// the routine's name, leaves INFO at -1023 and prints no line.
template <class Call, class Describe>
void run_with_pivots_out(verbose_slot* slot, int32_t flag, const char* name, int64_t name_len,
                         int64_t count, int32_t* ipiv, int32_t* info, Call call,
                         Describe describe) {
  pivot_scratch scratch;
  int64_t* piv = pivot_scratch_get(&scratch, count, name, name_len, info);
  if (!piv) return;
  run_driver(
      slot, flag, info,
      [&](int64_t* info64) {
        call(piv, info64);
        // A driver that rejected its arguments or was stopped (INFO < 0)
        // has not written every pivot: the caller's array keeps its
        // contents rather than receiving whatever the scratch held.
        if (count >= 1 && *info64 >= 0) pivots_narrow(ipiv, piv, count);
      },
      describe);
  pivot_scratch_release(&scratch);
}

}  // namespace

int32_t cgeev_check_args(const char* jobvl, const char* jobvr, const int32_t* n, const void*,
                         const int32_t* lda, const void*, const void*, const int32_t* ldvl,
                         const void*, const int32_t* ldvr, const void*, const int32_t*,
                         const void*, int32_t* info) {
  *info = 0;
  if (!is_job(jobvl, "VN")) return reject("CGEEV", 5, 1, info);
  if (!is_job(jobvr, "VN")) return reject("CGEEV", 5, 2, info);
  if (*n < 0) return reject("CGEEV", 5, 3, info);
  if (*lda < lapack_max1(*n)) return reject("CGEEV", 5, 5, info);
  if (*ldvl < 1 || (LSAME(jobvl, "V") && *ldvl < *n)) return reject("CGEEV", 5, 8, info);
  if (*ldvr < 1 || (LSAME(jobvr, "V") && *ldvr < *n)) return reject("CGEEV", 5, 10, info);
  return 0;
}

int32_t cgetrf_check_args(const int32_t* m, const int32_t* n, const void*, const int32_t* lda,
                          const int32_t*, int32_t* info) {
  return getrf_check("CGETRF", m, n, lda, info);
}
int32_t dgetrf_check_args(const int32_t* m, const int32_t* n, const void*, const int32_t* lda,
                          const int32_t*, int32_t* info) {
  return getrf_check("DGETRF", m, n, lda, info);
}
int32_t sgetrf_check_args(const int32_t* m, const int32_t* n, const void*, const int32_t* lda,
                          const int32_t*, int32_t* info) {
  return getrf_check("SGETRF", m, n, lda, info);
}

int32_t dgesvd_check_args(const char* jobu, const char* jobvt, const int32_t* m, const int32_t* n,
                          const void*, const int32_t* lda, const void*, const void*,
                          const int32_t* ldu, const void*, const int32_t* ldvt, const void*,
                          const int32_t*, int32_t* info) {
  return gesvd_check("DGESVD", jobu, jobvt, m, n, lda, ldu, ldvt, info);
}
int32_t sgesvd_check_args(const char* jobu, const char* jobvt, const int32_t* m, const int32_t* n,
                          const void*, const int32_t* lda, const void*, const void*,
                          const int32_t* ldu, const void*, const int32_t* ldvt, const void*,
                          const int32_t*, int32_t* info) {
  return gesvd_check("SGESVD", jobu, jobvt, m, n, lda, ldu, ldvt, info);
}

int64_t* pivot_scratch_get(pivot_scratch* s, int64_t count, const char* name, int64_t name_len,
                           int32_t* info) {
  s->count = count > 1 ? count : 1;
  if (s->count <= 16) {
    s->pivots = s->local;
    return s->pivots;
  }
  s->pivots = static_cast<int64_t*>(
      mem_buffer_alloc_call(static_cast<uint64_t>(s->count) * sizeof(int64_t), 128));
  if (!s->pivots) {
    int32_t status = 1089;
    xerbla_default_call(name, &status, name_len);
    *info = -1023;
  }
  return s->pivots;
}

void pivot_scratch_release(pivot_scratch* s) {
  if (s->pivots && s->pivots != s->local) mem_buffer_free_call(s->pivots);
  s->pivots = nullptr;
}

void pivots_widen(int64_t* dst, const int32_t* src, int64_t count) {
  for (int64_t i = 0; i < count; ++i) dst[i] = src[i];
}

void pivots_narrow(int32_t* dst, const int64_t* src, int64_t count) {
  for (int64_t i = 0; i < count; ++i) dst[i] = info_narrow(src[i]);
}

int32_t info_narrow(int64_t info) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(info)));
}

void gesv_lp64_wrapper_to(gesv_driver_fn driver, const char* name, const int32_t* n,
                          const int32_t* nrhs, void* a, const int32_t* lda, int32_t* ipiv,
                          void* b, const int32_t* ldb, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  verbose_slot* slot = slot_of(&g_gesv_slots, name);
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), nrhs64 = iv(nrhs), lda64 = iv(lda), ldb64 = iv(ldb);
  run_with_pivots_out(
      slot, flag, name, 5, gesv_rejects(n64, nrhs64, lda64, ldb64) ? 0 : n64, ipiv, info,
      [&](int64_t* piv, int64_t* info64) {
        driver(&n64, &nrhs64, a, &lda64, piv, b, &ldb64, info64);
      },
      [&](double t) {
        verbose_call_line(t, "%s(%d,%d,%p,%d,%p,%p,%d,%d)", name, iv(n), iv(nrhs), a, iv(lda),
                          static_cast<void*>(ipiv), b, iv(ldb), iv(info));
      });
}

int32_t progress_default(const int32_t*, const int32_t*, const char*, int64_t) { return 0; }

void getrf_lp64_wrapper_to(getrf_driver_fn front, getrf_driver_fn offload,
                           progress_set_fn progress_set, const char* name, const int32_t* m,
                           const int32_t* n, void* a, const int32_t* lda, int32_t* ipiv,
                           int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  progress_set(progress_default);
  verbose_slot* slot = slot_of(&g_getrf_slots, name);
  int32_t flag = verbose_slot_read(slot);
  auto describe = [&](double t) {
    verbose_call_line(t, "%s(%d,%d,%p,%d,%p,%d)", name, iv(m), iv(n), a, iv(lda),
                      static_cast<void*>(ipiv), iv(info));
  };
  if (getrf_check(name, m, n, lda, info) != 0) {
    verbose_rejected(slot, flag, describe);
    return;
  }
  int64_t m64 = *m, n64 = *n, lda64 = *lda;
  // Only problems this large are worth a coprocessor; the offload-aware
  // routine falls back to the front one by itself.
  getrf_driver_fn driver = m64 >= 8192 && n64 >= 8192 ? offload : front;
  run_with_pivots_out(
      slot, flag, name, 6, m64 < n64 ? m64 : n64, ipiv, info,
      [&](int64_t* piv, int64_t* info64) { driver(&m64, &n64, a, &lda64, piv, info64); },
      describe);
}

void getri_lp64_wrapper_to(getri_driver_fn driver, const char* name, const int32_t* n, void* a,
                           const int32_t* lda, const int32_t* ipiv, void* work,
                           const int32_t* lwork, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  verbose_slot* slot = slot_of(&g_getri_slots, name);
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), lda64 = iv(lda), lwork64 = iv(lwork);
  // A workspace query reads no pivots, nor does a call the driver rejects:
  // the driver gets none.
  pivot_scratch scratch;
  scratch.pivots = nullptr;
  if (lwork64 != -1 && !getri_rejects(n64, lda64, lwork64)) {
    if (!pivot_scratch_get(&scratch, n64, name, 6, info)) return;
    pivots_widen(scratch.pivots, ipiv, n64);
  }
  run_driver(
      slot, flag, info,
      [&](int64_t* info64) {
        driver(&n64, a, &lda64, scratch.pivots, work, &lwork64, info64);
      },
      [&](double t) {
        verbose_call_line(t, "%s(%d,%p,%d,%p,%p,%d,%d)", name, iv(n), a, iv(lda),
                          static_cast<const void*>(ipiv), work, iv(lwork), iv(info));
      });
  pivot_scratch_release(&scratch);
}

void posv_lp64_wrapper_to(posv_driver_fn driver, const char* name, const char* uplo,
                          const int32_t* n, const int32_t* nrhs, void* a, const int32_t* lda,
                          void* b, const int32_t* ldb, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  verbose_slot* slot = slot_of(&g_posv_slots, name);
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = iv(n), nrhs64 = iv(nrhs), lda64 = iv(lda), ldb64 = iv(ldb);
  run_driver(
      slot, flag, info,
      [&](int64_t* info64) { driver(uplo, &n64, &nrhs64, a, &lda64, b, &ldb64, info64, 1); },
      [&](double t) {
        verbose_call_line(t, "%s(%c,%d,%d,%p,%d,%p,%d,%d)", name, letter(uplo), iv(n), iv(nrhs),
                          a, iv(lda), b, iv(ldb), iv(info));
      });
}

void gesvd_lp64_wrapper_to(gesvd_driver_fn driver, const char* name, const char* jobu,
                           const char* jobvt, const int32_t* m, const int32_t* n, void* a,
                           const int32_t* lda, void* s, void* u, const int32_t* ldu, void* vt,
                           const int32_t* ldvt, void* work, const int32_t* lwork, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  verbose_slot* slot = slot_of(&g_gesvd_slots, name);
  int32_t flag = verbose_slot_read(slot);
  auto describe = [&](double t) {
    verbose_call_line(t, "%s(%c,%c,%d,%d,%p,%d,%p,%p,%d,%p,%d,%p,%d,%d)", name, letter(jobu),
                      letter(jobvt), iv(m), iv(n), a, iv(lda), s, u, iv(ldu), vt, iv(ldvt), work,
                      iv(lwork), iv(info));
  };
  if (gesvd_check(name, jobu, jobvt, m, n, lda, ldu, ldvt, info) != 0) {
    verbose_rejected(slot, flag, describe);
    return;
  }
  int64_t m64 = *m, n64 = *n, lda64 = *lda, ldu64 = *ldu, ldvt64 = *ldvt, lwork64 = iv(lwork);
  run_driver(
      slot, flag, info,
      [&](int64_t* info64) {
        driver(jobu, jobvt, &m64, &n64, a, &lda64, s, u, &ldu64, vt, &ldvt64, work, &lwork64,
               info64, 1, 1);
      },
      describe);
}

void ssyev_lp64_wrapper_to(syev_driver_fn driver, const char* jobz, const char* uplo,
                           const int32_t* n, void* a, const int32_t* lda, void* w, void* work,
                           const int32_t* lwork, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  int32_t flag = verbose_slot_read(&g_ssyev_slot);
  int64_t n64 = iv(n), lda64 = iv(lda), lwork64 = iv(lwork);
  run_driver(
      &g_ssyev_slot, flag, info,
      [&](int64_t* info64) {
        driver(jobz, uplo, &n64, a, &lda64, w, work, &lwork64, info64, 1, 1);
      },
      [&](double t) {
        verbose_call_line(t, "SSYEV(%c,%c,%d,%p,%d,%p,%p,%d,%d)", letter(jobz), letter(uplo),
                          iv(n), a, iv(lda), w, work, iv(lwork), iv(info));
      });
}

void cgeev_lp64_wrapper_to(geev_driver_fn driver, const char* jobvl, const char* jobvr,
                           const int32_t* n, void* a, const int32_t* lda, void* w, void* vl,
                           const int32_t* ldvl, void* vr, const int32_t* ldvr, void* work,
                           const int32_t* lwork, void* rwork, int32_t* info) {
  xerbla_install_default(xerbla_default_call);
  int32_t flag = verbose_slot_read(&g_cgeev_slot);
  auto describe = [&](double t) {
    verbose_call_line(t, "CGEEV(%c,%c,%d,%p,%d,%p,%p,%d,%p,%d,%p,%d,%p,%d)", letter(jobvl),
                      letter(jobvr), iv(n), a, iv(lda), w, vl, iv(ldvl), vr, iv(ldvr), work,
                      iv(lwork), rwork, iv(info));
  };
  if (cgeev_check_args(jobvl, jobvr, n, a, lda, w, vl, ldvl, vr, ldvr, work, lwork, rwork,
                       info) != 0) {
    verbose_rejected(&g_cgeev_slot, flag, describe);
    return;
  }
  int64_t n64 = *n, lda64 = *lda, ldvl64 = *ldvl, ldvr64 = *ldvr, lwork64 = iv(lwork);
  run_driver(
      &g_cgeev_slot, flag, info,
      [&](int64_t* info64) {
        driver(jobvl, jobvr, &n64, a, &lda64, w, vl, &ldvl64, vr, &ldvr64, work, &lwork64, rwork,
               info64, 1, 1);
      },
      describe);
}

}  // namespace qvn
