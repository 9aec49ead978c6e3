// DGEQRF small-matrix kernel of the avx target: 4-double vectors, nothing fused.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dpolicy = qr_small::policy<double, simd::f64x4, false, false, qr_small::dot_form<4, 4, false, 0, false, false>, qr_small::dot_seq<false>>;
QVN_GEQRF_SMALL_MEMBER(d, double, avx, dpolicy)

QVN_TARGET_NS_END
