// ZGEMM of the reproducible mode (def and mc processors): the same classic
// driver over its own copies of the pieces, which give the def copies' bits;
// the last n mod 4 columns go through the ZGEMV dispatcher, which takes the
// reproducible ZGEMV on these processors.
#include "blas2/level2_complex.h"
#include "blas3/z/zclassic_twin.h"

QVN_TARGET_NS_BEGIN
QVN_ZGEMM_CLASSIC_PIECES(cbwr)
QVN_ZGEMM_AMD_FAM10H(cbwr)
QVN_ZGEMM_CLASSIC_TWIN(cbwr, &::qvn::zgemv_call, nullptr)
QVN_TARGET_NS_END
