// Unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the avx512_tkr kernel set (its
// unpacked slot's members for those operations), with the set's
// inner-product bracketing.
#include "blas3/framework/kset/dl3_unpacked_sym.h"
#include "blas3/framework/kset/dl3_unpacked_sym_body.h"

QVN_TARGET_NS_BEGIN
QVN_DUNPACKED_SYM_MEMBERS(avx512_tkr, simd::f64x8, 2)
QVN_TARGET_NS_END
