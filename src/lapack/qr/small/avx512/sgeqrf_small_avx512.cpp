// SGEQRF small-matrix kernel of the avx512 target: 16-float vectors, fused throughout.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using spolicy = qr_small::policy<float, simd::f32x16, true, false, qr_small::dot_seq<true>, qr_small::dot_seq<true>>;
QVN_GEQRF_SMALL_MEMBER(s, float, avx512, spolicy)

QVN_TARGET_NS_END
