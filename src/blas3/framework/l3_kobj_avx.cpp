// The kernel-object clear of the avx paths: the same operation as
// l3_kobj_clear, compiled with the avx target's flags.
#include "blas3/framework/l3_kobj.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

#include "blas3/framework/l3_kobj_clear.inc"

int32_t l3_kobj_clear_avx(l3_kobj<double>* obj) { return l3_kobj_clear_body(obj); }
int32_t l3_kobj_clear_avx(l3_kobj<float>* obj) { return l3_kobj_clear_body(obj); }

QVN_TARGET_NS_END
