// Where the AMD family-10h CGEMM path finds the scaling and unpacked CGEMM of
// its two roads (see cgemm_amd.h): the classic path's own. Constant-
// initialised: no code runs before main; tests may put stand-ins in place.
#include "blas3/c/amd/cgemm_amd.h"
#include "blas3/c/cgemm.h"

namespace qvn {

std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_def{&def::cgemm_amd_beta_def};
std::atomic<gemm_beta_sig<float>*> cgemm_amd_scale_cbwr{&cbwr::cgemm_amd_beta_cbwr};
std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_def{&def::cgemm_nopack_def};
std::atomic<gemm_sig<float>*> cgemm_amd_unpacked_cbwr{&cbwr::cgemm_nopack_cbwr};

}  // namespace qvn
