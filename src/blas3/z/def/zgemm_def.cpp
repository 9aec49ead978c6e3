// ZGEMM of the def target (reproducibility mode OFF): the classic driver
// over the def copies of the packs, kernels and unpacked kernel, with
// zgemv_def called directly for the last n mod 4 columns.
#include "blas2/level2_complex.h"
#include "blas2/zgemv.h"
#include "blas3/z/zclassic_twin.h"

QVN_TARGET_NS_BEGIN
QVN_ZGEMM_CLASSIC_PIECES(def)
QVN_ZGEMM_AMD_FAM10H(def)
// The FMA4 road's code lives in its own file, compiled with the
// instructions those processors have; this name only forwards to it.
void zgemm_amd_fma4_def(QVN_GEMM_PARAMS(double)) { fma4::zgemm_amd_fma4_def(QVN_GEMM_FWD); }
QVN_ZGEMM_CLASSIC_TWIN(def, &zgemv_def, &zgemm_amd_fma4_def)
QVN_TARGET_NS_END
