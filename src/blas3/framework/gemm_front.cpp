// The GEMM front ends of the four precisions: the front-end template
// (gemm_front_impl.h) with each precision's own callees. The complex ones
// take out, for a conjugating letter, only K = 1 (the rank-1 kernels
// conjugate themselves); otherwise K = 0 goes to the dispatcher, one row or
// one column of C to GEMV and K = 1 to the rank-1 kernels.
#include "blas3/framework/gemm_front.h"

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front_impl.h"
#include "blas3/framework/level3.h"
#include "blas3/s/sgemm.h"
#include "blas3/z/zgemm.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

// What every front end calls besides the routines of its precision.
struct runtime_callees {
  static constexpr auto alloc = mem_buffer_alloc;
  static constexpr auto release = mem_buffer_free;
  static constexpr auto alloc_failed = qvn::alloc_failed;
  static constexpr auto cpu_type = cpu_type_get;
  static constexpr auto thread_count = thread_count_get;
};

// One precision's callees; the fields are those of gemm_front_impl.h, the
// element size and the complex flag following from the real type and the
// reals per element.
template <class R, int64_t EW, const char* Name, int64_t RowRows, int64_t RowLd, bool AvxBlocked,
          auto Gemv, auto K1, auto Copy, auto Dispatch>
struct gemm_callees : runtime_callees {
  using T = R;
  static constexpr int64_t ew = EW;
  static constexpr uint64_t elem_bytes = sizeof(R) * EW;
  static constexpr const char* name = Name;
  static constexpr bool complex_data = EW == 2;
  static constexpr int64_t row_rule_rows = RowRows;
  static constexpr int64_t row_rule_ld = RowLd;
  static constexpr bool avx_blocked = AvxBlocked;
  static constexpr auto gemv = Gemv;
  static constexpr auto k1 = K1;
  static constexpr auto copy = Copy;
  static constexpr auto dispatch = Dispatch;
};

constexpr char k_sgemm[] = "SGEMM", k_dgemm[] = "DGEMM", k_cgemm[] = "CGEMM", k_zgemm[] = "ZGEMM";
using sgemm_callees = gemm_callees<float, 1, k_sgemm, 16, 512, true, sgemv_call, sgemm_k1_call,
                                   SCOPY, sgemm_dispatch>;
using dgemm_callees = gemm_callees<double, 1, k_dgemm, 8, 256, false, dgemv_call, dgemm_k1_call,
                                   dcopy_call, dgemm_dispatch>;
using cgemm_callees = gemm_callees<float, 2, k_cgemm, 0, 0, false, cgemv_call, cgemm_k1_call,
                                   CCOPY, cgemm_dispatch>;
using zgemm_callees = gemm_callees<double, 2, k_zgemm, 0, 0, false, zgemv_call, zgemm_k1_call,
                                   zcopy_call, zgemm_dispatch>;

}  // namespace

// The internal entry (NAME) and its form for the wrappers (name_front:
// untyped data and scalars, then the two letter lengths, which are not read).
#define QVN_GEMM_FRONT(NAME, name, T)                                                            \
  void NAME(QVN_GEMM_PARAMS(T)) { gemm_front<name##_callees>(QVN_GEMM_FWD); }                   \
  void name##_front(QVN_GEMM_PARAMS(void), int64_t, int64_t) {                                  \
    NAME(transa, transb, m, n, k, static_cast<const T*>(alpha), static_cast<const T*>(a), lda,  \
         static_cast<const T*>(b), ldb, static_cast<const T*>(beta), static_cast<T*>(c), ldc);  \
  }
QVN_GEMM_FRONT(SGEMM, sgemm, float)
QVN_GEMM_FRONT(DGEMM, dgemm, double)
QVN_GEMM_FRONT(CGEMM, cgemm, float)
QVN_GEMM_FRONT(ZGEMM, zgemm, double)
#undef QVN_GEMM_FRONT

}  // namespace qvn
