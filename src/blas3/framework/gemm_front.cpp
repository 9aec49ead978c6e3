// The DGEMM front end: the front-end template with the library's own
// double-precision callees.
#include "blas3/framework/gemm_front.h"

#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas3/framework/gemm_front_impl.h"
#include "blas3/framework/level3.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

struct dgemm_callees {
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
  static constexpr auto alloc = mem_buffer_alloc;
  static constexpr auto release = mem_buffer_free;
  static constexpr auto alloc_failed = qvn::alloc_failed;
  static constexpr auto cpu_type = cpu_type_get;
  static constexpr auto thread_count = thread_count_get;
};

}  // namespace

void DGEMM(QVN_GEMM_PARAMS(double)) {
  gemm_front<dgemm_callees>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void dgemm_front(QVN_GEMM_PARAMS(void), int64_t, int64_t) {
  DGEMM(transa, transb, m, n, k, static_cast<const double*>(alpha),
        static_cast<const double*>(a), lda, static_cast<const double*>(b), ldb,
        static_cast<const double*>(beta), static_cast<double*>(c), ldc);
}

}  // namespace qvn
