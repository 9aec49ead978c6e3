// Where the AMD family-10h CGEMM path finds the scaling and unpacked CGEMM of
// its two roads (see cgemm_amd.h). Constant-initialised: no code runs before
// main. They hold def::cgemm_amd_beta_def, def::cgemm_nopack_def and their
// cbwr twins once the classic path's module provides them; until then the
// path is unreachable (only cgemm_def and cgemm_cbwr call it).
#include "blas3/c/amd/cgemm_amd.h"

namespace qvn {

std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_def{nullptr};
std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_cbwr{nullptr};
std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_def{nullptr};
std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_cbwr{nullptr};

}  // namespace qvn
