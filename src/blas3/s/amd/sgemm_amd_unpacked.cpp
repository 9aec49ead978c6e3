// Where the AMD SGEMM paths find the unpacked SGEMM of their road (see
// sgemm_amd.h). Constant-initialised: no code runs before main.
#include "blas3/s/amd/sgemm_amd.h"

namespace qvn {

std::atomic<gemm_sig<float>*> sgemm_amd_unpacked_def{&def::sgemm_nopack_def};
std::atomic<gemm_sig<float>*> sgemm_amd_unpacked_cbwr{&cbwr::sgemm_nopack_cbwr};

}  // namespace qvn
