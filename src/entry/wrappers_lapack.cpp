// The pieces of the LAPACK 32-bit wrappers: the argument checks that some
// wrappers make before their driver runs, the 64-bit pivot scratch handed to
// the drivers, and the narrowing of INFO and the pivots back to the caller's
// 32-bit integers.
#include "entry/wrapper_run.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

int32_t max1(int32_t v) { return v > 1 ? v : 1; }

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
  if (*lda < max1(*m)) return reject(name, 6, 4, info);
  return 0;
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
  if (*lda < max1(*m)) return reject(name, 6, 6, info);
  if (*ldu < 1 || (u_all_or_some && *ldu < *m)) return reject(name, 6, 9, info);
  int32_t mn = *m < *n ? *m : *n;
  if (*ldvt < 1 || (LSAME(jobvt, "A") && *ldvt < *n) || (LSAME(jobvt, "S") && *ldvt < mn))
    return reject(name, 6, 11, info);
  return 0;
}

verbose_slot g_cgesv_slot = QVN_VERBOSE_SLOT_INIT;
verbose_slot g_sgesv_slot = QVN_VERBOSE_SLOT_INIT;

}  // namespace

int32_t cgeev_check_args(const char* jobvl, const char* jobvr, const int32_t* n, const void*,
                         const int32_t* lda, const void*, const void*, const int32_t* ldvl,
                         const void*, const int32_t* ldvr, const void*, const int32_t*,
                         const void*, int32_t* info) {
  *info = 0;
  if (!is_job(jobvl, "VN")) return reject("CGEEV", 5, 1, info);
  if (!is_job(jobvr, "VN")) return reject("CGEEV", 5, 2, info);
  if (*n < 0) return reject("CGEEV", 5, 3, info);
  if (*lda < max1(*n)) return reject("CGEEV", 5, 5, info);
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
  verbose_slot* slot = name[0] == 'C' ? &g_cgesv_slot : &g_sgesv_slot;
  int32_t flag = verbose_slot_read(slot);
  int64_t n64 = *n, nrhs64 = *nrhs, lda64 = *lda, ldb64 = *ldb, info64 = 0;
  pivot_scratch scratch;
  int64_t* piv = pivot_scratch_get(&scratch, n64, name, 5, info);
  if (!piv) return;
  verbose_run(
      slot, flag,
      [&] {
        driver(&n64, &nrhs64, a, &lda64, piv, b, &ldb64, &info64);
        *info = info_narrow(info64);
        // A driver that rejected its arguments (INFO < 0) wrote no pivots:
        // the caller's array keeps its contents rather than receiving
        // whatever the scratch held.
        if (n64 >= 1 && info64 >= 0) pivots_narrow(ipiv, piv, n64);
      },
      [&](double t) {
        verbose_call_line(t, "%s(%d,%d,%p,%d,%p,%p,%d,%d)", name, iv(n), iv(nrhs), a, iv(lda),
                          static_cast<void*>(ipiv), b, iv(ldb), iv(info));
      });
  pivot_scratch_release(&scratch);
}

}  // namespace qvn
