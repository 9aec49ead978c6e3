// SGEQRF small-matrix kernel of the avx target: 4-float vectors, nothing fused.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using spolicy = qr_small::policy<float, simd::f32x4, false, false, qr_small::dot_seq<false>, qr_small::dot_seq<false>>;
QVN_GEQRF_SMALL_MEMBER(s, float, avx, spolicy)

QVN_TARGET_NS_END
