// Skinny DGEMM roads of the avx512 target: NN with two columns and TN with
// column groups of two or three (blas3/framework/l3x_skinny.h).
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3x_skinny.h"

QVN_TARGET_NS_BEGIN
QVN_DGEMM_SKINNY_MEMBERS(avx512)
QVN_TARGET_NS_END
