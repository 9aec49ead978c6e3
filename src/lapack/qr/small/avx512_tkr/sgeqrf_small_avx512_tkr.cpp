// SGEQRF small-matrix kernel of the avx512_tkr target: 16-float vectors, fused throughout (the bits of avx512).
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using spolicy = qr_small::policy<float, simd::f32x16, true, false, qr_small::dot_seq<true>, qr_small::dot_seq<true>>;
QVN_GEQRF_SMALL_MEMBER(s, float, avx512_tkr, spolicy)

QVN_TARGET_NS_END
