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

// The fields are those of gemm_front_impl.h.
struct sgemm_callees : runtime_callees {
  using T = float;
  static constexpr int64_t ew = 1;
  static constexpr uint64_t elem_bytes = 4;
  static constexpr const char* name = "SGEMM";
  static constexpr bool complex_data = false;
  static constexpr int64_t row_rule_rows = 16;
  static constexpr int64_t row_rule_ld = 512;
  static constexpr bool avx_blocked = true;
  static constexpr auto gemv = sgemv_call;
  static constexpr auto k1 = sgemm_k1_call;
  static constexpr auto copy = SCOPY;
  static constexpr auto dispatch = sgemm_dispatch;
};

struct dgemm_callees : runtime_callees {
  using T = double;
  static constexpr int64_t ew = 1;
  static constexpr uint64_t elem_bytes = 8;
  static constexpr const char* name = "DGEMM";
  static constexpr bool complex_data = false;
  static constexpr int64_t row_rule_rows = 8;
  static constexpr int64_t row_rule_ld = 256;
  static constexpr bool avx_blocked = false;
  static constexpr auto gemv = dgemv_call;
  static constexpr auto k1 = dgemm_k1_call;
  static constexpr auto copy = dcopy_call;
  static constexpr auto dispatch = dgemm_dispatch;
};

struct cgemm_callees : runtime_callees {
  using T = float;
  static constexpr int64_t ew = 2;
  static constexpr uint64_t elem_bytes = 8;
  static constexpr const char* name = "CGEMM";
  static constexpr bool complex_data = true;
  static constexpr int64_t row_rule_rows = 0;
  static constexpr int64_t row_rule_ld = 0;
  static constexpr bool avx_blocked = false;
  static constexpr auto gemv = cgemv_call;
  static constexpr auto k1 = cgemm_k1_call;
  static constexpr auto copy = CCOPY;
  static constexpr auto dispatch = cgemm_dispatch;
};

struct zgemm_callees : runtime_callees {
  using T = double;
  static constexpr int64_t ew = 2;
  static constexpr uint64_t elem_bytes = 16;
  static constexpr const char* name = "ZGEMM";
  static constexpr bool complex_data = true;
  static constexpr int64_t row_rule_rows = 0;
  static constexpr int64_t row_rule_ld = 0;
  static constexpr bool avx_blocked = false;
  static constexpr auto gemv = zgemv_call;
  static constexpr auto k1 = zgemm_k1_call;
  static constexpr auto copy = zcopy_call;
  static constexpr auto dispatch = zgemm_dispatch;
};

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
