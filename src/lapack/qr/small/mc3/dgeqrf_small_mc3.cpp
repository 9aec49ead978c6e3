// DGEQRF small-matrix kernel of the mc3 target: 2-double vectors, nothing fused.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dpolicy = qr_small::policy<double, simd::f64x2, false, false, qr_small::dot_form<2, 4, false, 0, false, false>, qr_small::dot_seq<false>>;
QVN_GEQRF_SMALL_MEMBER(d, double, mc3, dpolicy)

QVN_TARGET_NS_END
