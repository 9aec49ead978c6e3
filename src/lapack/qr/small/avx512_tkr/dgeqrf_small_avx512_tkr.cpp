// DGEQRF small-matrix kernel of the avx512_tkr target: 8-double vectors, fused; quotients and roots from the seeds.
#include "lapack/qr/small/geqrf_small.h"
#include "lapack/qr/small/geqrf_small_kernel.h"

QVN_TARGET_NS_BEGIN

using dpolicy = qr_small::policy<double, simd::f64x8, true, true, qr_small::dot_form<8, 2, true, 2, true, true>, qr_small::dot_seq<true>>;
QVN_GEQRF_SMALL_MEMBER(d, double, avx512_tkr, dpolicy)

QVN_TARGET_NS_END
