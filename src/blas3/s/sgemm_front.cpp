// The SGEMM front end: the front-end template with the library's own
// single-precision callees.
#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas3/framework/gemm_front_impl.h"
#include "blas3/framework/level3.h"
#include "blas3/s/sgemm.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

struct sgemm_callees {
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
  static constexpr auto alloc = mem_buffer_alloc;
  static constexpr auto release = mem_buffer_free;
  static constexpr auto alloc_failed = qvn::alloc_failed;
  static constexpr auto cpu_type = cpu_type_get;
  static constexpr auto thread_count = thread_count_get;
};

}  // namespace

void SGEMM(QVN_GEMM_PARAMS(float)) {
  gemm_front<sgemm_callees>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void sgemm_front(QVN_GEMM_PARAMS(void), int64_t, int64_t) {
  SGEMM(transa, transb, m, n, k, static_cast<const float*>(alpha), static_cast<const float*>(a), lda,
        static_cast<const float*>(b), ldb, static_cast<const float*>(beta), static_cast<float*>(c), ldc);
}

}  // namespace qvn
