// The ZGEMM front end: the front-end template with the library's own
// double-complex callees. With a conjugating letter only K = 1 (the rank-1
// kernels, which conjugate themselves) is taken out; otherwise K = 0 goes to
// the dispatcher, one row or one column of C to ZGEMV and K = 1 to the
// rank-1 kernels.
#include "blas1/level1_entry.h"
#include "blas2/level2_complex.h"
#include "blas3/framework/gemm_front_impl.h"
#include "blas3/framework/level3.h"
#include "blas3/z/zgemm.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

struct zgemm_callees {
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
  static constexpr auto alloc = mem_buffer_alloc;
  static constexpr auto release = mem_buffer_free;
  static constexpr auto alloc_failed = qvn::alloc_failed;
  static constexpr auto cpu_type = cpu_type_get;
  static constexpr auto thread_count = thread_count_get;
};

}  // namespace

void ZGEMM(QVN_GEMM_PARAMS(double)) {
  gemm_front<zgemm_callees>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void zgemm_front(QVN_GEMM_PARAMS(void), int64_t, int64_t) {
  ZGEMM(transa, transb, m, n, k, static_cast<const double*>(alpha), static_cast<const double*>(a), lda,
        static_cast<const double*>(b), ldb, static_cast<const double*>(beta), static_cast<double*>(c), ldc);
}

}  // namespace qvn
