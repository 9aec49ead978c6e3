// The CGEMM front end: the front-end template with the library's own
// single-complex callees.
#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front_impl.h"
#include "blas3/framework/level3.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

struct cgemm_callees {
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
  static constexpr auto alloc = mem_buffer_alloc;
  static constexpr auto release = mem_buffer_free;
  static constexpr auto alloc_failed = qvn::alloc_failed;
  static constexpr auto cpu_type = cpu_type_get;
  static constexpr auto thread_count = thread_count_get;
};

}  // namespace

void CGEMM(QVN_GEMM_PARAMS(float)) {
  gemm_front<cgemm_callees>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void cgemm_front(QVN_GEMM_PARAMS(void), int64_t, int64_t) {
  CGEMM(transa, transb, m, n, k, static_cast<const float*>(alpha), static_cast<const float*>(a), lda,
        static_cast<const float*>(b), ldb, static_cast<const float*>(beta), static_cast<float*>(c), ldc);
}

}  // namespace qvn
