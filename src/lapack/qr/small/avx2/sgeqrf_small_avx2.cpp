// SGEQRF small-matrix kernel of the avx2 target: 8-float vectors, fused; dot products fuse only the last term of an odd-length column.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using spolicy = qr_small::policy<float, simd::f32x8, true, false, qr_small::dot_seq<false, true>, qr_small::dot_seq<false, true>>;
QVN_GEQRF_SMALL_MEMBER(s, float, avx2, spolicy)

QVN_TARGET_NS_END
