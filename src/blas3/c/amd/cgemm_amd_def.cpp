// The AMD family-10h CGEMM path under the def road's names: the code lives in
// the fam10h file (SSE3); these forward to it, so nothing here needs more
// than SSE2.
#include "blas3/c/amd/cgemm_amd.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void cgemm_amd_fam10h_def(QVN_GEMM_PARAMS(float)) {
  fam10h::cgemm_amd_fam10h_run(cgemm_amd_scale_def.load(std::memory_order_acquire),
                               cgemm_amd_unpacked_def.load(std::memory_order_acquire), QVN_GEMM_FWD);
}
void cgemm_amd_kernel_def(QVN_CGEMM_AMD_KERNEL_PARAMS) {
  fam10h::cgemm_amd_kernel(nullptr, nullptr, m, n, k, nullptr, a, sa, b, sb, nullptr, c, ldc, scratch);
}
void cgemm_amd_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                              void** start, float** pa, float** pb) {
  fam10h::cgemm_amd_work_alloc(mb, nb, kb, start, pa, pb);
}
void cgemm_amd_pack_b_n_def(QVN_CGEMM_AMD_PACK_B_PARAMS) {
  fam10h::cgemm_amd_pack_b_n(depth, cols, src, ldb, dest, ps);
}
void cgemm_amd_pack_b_c_def(QVN_CGEMM_AMD_PACK_B_PARAMS) {
  fam10h::cgemm_amd_pack_b_c(depth, cols, src, ldb, dest, ps);
}

QVN_TARGET_NS_END
