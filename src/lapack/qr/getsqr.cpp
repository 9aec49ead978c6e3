// DGETSQR, SGETSQR: QR factorisation A = Q*R of a tall and skinny M by N
// matrix by row blocks.
//
// Arguments (by address): M, N, A (column-major, leading dimension LDA), T
// (TSIZE elements), TSIZE, WORK (LWORK elements), LWORK, INFO.
// INFO: 0; -6 when TSIZE is below the size T needs; -8 when LWORK is below
// the size WORK needs and no work buffer can be had (A untouched for both);
// otherwise the INFO of the factorisation of the stacked triangles (-1002
// when the progress hook stopped it). TSIZE = -1 or LWORK = -1 asks for the
// sizes only. WORK(1) and T(1..5) receive the sizes and the block layout on
// every call, before any test. M, N and LDA are not checked: the callers
// have done so.
//
// Each row block is reduced to an N by N triangle by a chain of small QR
// factorisations: the first MB rows, then the block's current triangle
// stacked on the next MB - N rows, and so on, each chain step working on a
// copy of at most MB by N elements in WORK (leading dimension MB) so the
// working set stays small and contiguous whatever LDA is. The triangles of
// all blocks are then stacked and factored once more; R ends up in the top
// N rows of A.
//
// Storage on exit: the first sub-block of each block keeps its reflectors
// below the diagonal as the blocked QR leaves them; each further sub-block's
// rows keep the part of its reflectors below the stacked triangle (the part
// inside the triangle's rows is zero and not stored); the upper triangles of
// the first N rows of the blocks after the first hold their share of the
// reflectors of the final factorisation. Block p's scalar factors follow
// those of the final factorisation in T (see tsqr.h).
//
// A stop asked by the progress hook during any of the small factorisations
// ends the call with INFO = -1002 (A then holds the work done so far):
// carrying on from a half-factored sub-block would report a wrong R as a
// success.
//
// WORK layout: the QR work area (LWQR elements), the stacked triangles
// ((NB*N) by N, leading dimension NB*N), then P chain stacks of MB by N
// (leading dimension MB), P = min(threads, NB). The blocks are factored one
// after another here, so only the first chain stack is used; the layout
// keeps room for one per thread.
#include <algorithm>

#include "lapack/lapack.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/tsqr.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {
namespace {

template <class T>
struct ts_prec;
template <>
struct ts_prec<double> {
  static constexpr int64_t kind = 1;
  static constexpr const char* name = "DGETSQR";
  static void geqrf(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                    double* tau, double* work, const int64_t* lwork, int64_t* info) {
    DGEQRF(m, n, a, lda, tau, work, lwork, info);
  }
  static void laset(const char* uplo, const int64_t* m, const int64_t* n, double* a,
                    const int64_t* lda) {
    const double zero = 0;
    dlaset_entry(uplo, m, n, &zero, &zero, a, lda, 1);
  }
  static void lacpy(const char* uplo, const int64_t* m, const int64_t* n, const double* a,
                    const int64_t* lda, double* b, const int64_t* ldb) {
    dlacpy_entry(uplo, m, n, a, lda, b, ldb, 1);
  }
  static double size(const int64_t* n) { return lwork_to_double(n); }
};
template <>
struct ts_prec<float> {
  static constexpr int64_t kind = 0;
  static constexpr const char* name = "SGETSQR";
  static void geqrf(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* tau,
                    float* work, const int64_t* lwork, int64_t* info) {
    SGEQRF(m, n, a, lda, tau, work, lwork, info);
  }
  static void laset(const char* uplo, const int64_t* m, const int64_t* n, float* a,
                    const int64_t* lda) {
    const float zero = 0;
    slaset_entry(uplo, m, n, &zero, &zero, a, lda, 1);
  }
  static void lacpy(const char* uplo, const int64_t* m, const int64_t* n, const float* a,
                    const int64_t* lda, float* b, const int64_t* ldb) {
    slacpy_entry(uplo, m, n, a, lda, b, ldb, 1);
  }
  static float size(const int64_t* n) { return lwork_to_float(n); }
};

// The limits the layout relies on: at most t0 blocks and none shorter than
// N rows; sub-blocks at least one row taller than the triangle, at most
// 10000 rows unless N + 1 needs more.
void clamp_params(int64_t m, int64_t n, int64_t t0, int64_t* mb, int64_t* nb) {
  int64_t b = std::min(*nb, t0);
  if (n > 0) b = std::min(b, m / n);
  *nb = std::max<int64_t>(b, 1);
  *mb = std::max(std::min<int64_t>(*mb, 10000), n + 1);
}

// The optimal workspace the blocked QR asks for an M by N matrix.
template <class T>
int64_t geqrf_size(int64_t m, int64_t n, int64_t lda) {
  T w = 0, dummy = 0;
  const int64_t query = -1;
  int64_t info = 0;
  ts_prec<T>::geqrf(&m, &n, &dummy, &lda, &dummy, &w, &query, &info);
  return static_cast<int64_t>(w);
}

template <class T>
void getsqr(const int64_t* m_, const int64_t* n_, T* a, const int64_t* lda_, T* t,
            const int64_t* tsize_, T* work, const int64_t* lwork_, int64_t* info, int64_t mb,
            int64_t nb, int64_t threads) {
  using P = ts_prec<T>;
  const int64_t m = *m_, n = *n_, lda = *lda_;
  *info = 0;
  const int64_t t0 = std::max<int64_t>(threads, 1);
  clamp_params(m, n, t0, &mb, &nb);
  const int64_t np = std::min(t0, nb);
  const int64_t d = mb - n;
  const int64_t nsub = (m / nb + d) / d;

  const int64_t ldr = nb * n;
  const int64_t lws = geqrf_size<T>(ldr, n, ldr);
  const int64_t lwb = geqrf_size<T>(mb, n, lda);
  const int64_t lwqr = std::max(lws, np * lwb);
  const int64_t lw = std::max<int64_t>(1, lwqr + nb * n * n + np * mb * n);
  const int64_t tsz = n + nb * nsub * n + 5;
  work[0] = P::size(&lw);
  t[0] = P::size(&tsz);
  t[1] = 2;
  t[2] = static_cast<T>(n);
  t[3] = static_cast<T>(mb);
  t[4] = static_cast<T>(nb);
  if (*tsize_ == -1 || *lwork_ == -1) return;
  if (*tsize_ < tsz) {
    *info = -6;
    return;
  }
  T* w = work;
  T* own = nullptr;
  if (*lwork_ < lw) {
    own = static_cast<T*>(mem_buffer_alloc(static_cast<uint64_t>(lw) * sizeof(T), 128));
    if (!own) {
      *info = -8;
      return;
    }
    w = own;
  }

  if (m > 0 && n > 0) {
    T* stack = w + lwqr;        // (NB*N) by N, leading dimension NB*N
    T* s = stack + nb * n * n;  // chain stack, MB by N, leading dimension MB
    auto A = [&](int64_t row) { return a + row; };
    int64_t iinfo = 0;
    for (int64_t p = 0; p < nb; ++p) {
      int64_t mp = 0;
      const int64_t off = partition_range(&p, &nb, &m, &mp);
      T* g = t + 5 + n + p * nsub * n;
      const int64_t m1 = std::min(mb, mp);
      P::geqrf(&m1, n_, A(off), lda_, g, w, &lwb, &iinfo);
      if (iinfo == -1002) break;
      P::laset("L", n_, n_, s, &mb);
      P::lacpy("U", n_, n_, A(off), lda_, s, &mb);
      const int64_t cnt = (mp - m1 + d - 1) / d;
      for (int64_t j = 1; j <= cnt; ++j) {
        const int64_t row = off + m1 + (j - 1) * d;  // first row, 0-based
        const int64_t mj = std::min(d, off + mp - row);
        const int64_t rows = n + mj;
        P::lacpy("A", &mj, n_, A(row), lda_, s + n, &mb);
        P::geqrf(&rows, n_, s, &mb, g + j * n, w, &lwb, &iinfo);
        P::lacpy("A", &mj, n_, s + n, &mb, A(row), lda_);
        if (iinfo == -1002) break;
      }
      if (iinfo == -1002) break;
      P::laset("L", n_, n_, stack + p * n, &ldr);
      P::lacpy("U", n_, n_, s, &mb, stack + p * n, &ldr);
    }
    const bool stopped = iinfo == -1002;
    if (stopped)
      *info = -1002;
    else
      P::geqrf(&ldr, n_, stack, &ldr, t + 5, w, &lwqr, info);
    for (int64_t p = 0; !stopped && p < nb; ++p) {
      int64_t mp = 0;
      const int64_t off = partition_range(&p, &nb, &m, &mp);
      P::lacpy("U", n_, n_, stack + p * n, &ldr, A(off), lda_);
    }
  }
  if (own) mem_buffer_free(own);
  work[0] = P::size(&lw);
}

template <class T>
void getsqr_tuned(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, T* t,
                  const int64_t* tsize, T* work, const int64_t* lwork, int64_t* info) {
  const int64_t threads = thread_count_get();
  int64_t mb = 0, nb = 0;
  getsqr_block_params(cpu_type_get(), threads, ts_prec<T>::kind, *m, *n, &mb, &nb);
  getsqr<T>(m, n, a, lda, t, tsize, work, lwork, info, mb, nb, threads);
}

}  // namespace

void getsqr_block_params(int32_t cpu_type, int64_t threads, int64_t kind, int64_t m, int64_t n,
                         int64_t* mb, int64_t* nb) {
  const int64_t t0 = std::max<int64_t>(threads, 1);
  if (cpu_type == 6) {  // avx512_tkr
    if (m <= 200) {
      *mb = 2 * n;
      *nb = t0;
    } else {
      const int64_t one = 1, two = 2, ispec = 1;
      const char* name = kind == 1 ? "DGETSQR" : "SGETSQR";
      *mb = ILAENV(&ispec, name, " ", &m, &n, &t0, &one, 1, 1);
      *nb = ILAENV(&ispec, name, " ", &m, &n, &t0, &two, 1, 1);
    }
  } else {
    *mb = tuning_tree_lookup_for(cpu_type, threads, kind, 1, 0, m, n) * n;
    *nb = tuning_tree_lookup_for(cpu_type, threads, kind, 1, 1, m, n);
  }
  clamp_params(m, n, t0, mb, nb);
}

void DGETSQR(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* t,
             const int64_t* tsize, double* work, const int64_t* lwork, int64_t* info) {
  getsqr_tuned(m, n, a, lda, t, tsize, work, lwork, info);
}
void SGETSQR(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* t,
             const int64_t* tsize, float* work, const int64_t* lwork, int64_t* info) {
  getsqr_tuned(m, n, a, lda, t, tsize, work, lwork, info);
}

void dgetsqr_with(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, double* t,
                  const int64_t* tsize, double* work, const int64_t* lwork, int64_t* info,
                  int64_t mb, int64_t nb, int64_t threads) {
  getsqr<double>(m, n, a, lda, t, tsize, work, lwork, info, mb, nb, threads);
}
void sgetsqr_with(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, float* t,
                  const int64_t* tsize, float* work, const int64_t* lwork, int64_t* info,
                  int64_t mb, int64_t nb, int64_t threads) {
  getsqr<float>(m, n, a, lda, t, tsize, work, lwork, info, mb, nb, threads);
}

}  // namespace qvn
