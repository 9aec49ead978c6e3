// DGEQRF small-matrix kernel of the avx2 target: 4-double vectors, fused but for the dot products' 4-row groups and single rows.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dpolicy = qr_small::policy<double, simd::f64x4, true, false, qr_small::dot_form<4, 4, true, 1, false, false>, qr_small::dot_seq<true>>;
QVN_GEQRF_SMALL_MEMBER(d, double, avx2, dpolicy)

QVN_TARGET_NS_END
