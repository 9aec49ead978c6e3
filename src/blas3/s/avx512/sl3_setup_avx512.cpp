// Parameter-record initialiser, blocking callback and kernel-set set-up of
// the single-precision framework on the avx512 target, and the set's
// routines under their names.
#include "blas3/framework/l3x_names.h"
#include "blas3/s/avx512/sl3_setup_avx512.h"

QVN_TARGET_NS_BEGIN
void sl3_params_init_avx512(l3_params* p) { l3x::params_init<sl3x_policy_avx512>(p); }
int32_t sl3_blocking_avx512(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                            const l3_matrix* c) {
  return l3x::blocking<sl3x_policy_avx512>(p, a, b, c);
}
void sl3_setup_avx512(const sl3_problem* p, const l3_matrix* a, const l3_matrix* b,
                      const l3_matrix* c, const l3_params* tmpl, sl3_kernel_set* set) {
  l3x::setup<sl3x_policy_avx512>(p, a, b, c, tmpl, set);
}
QVN_L3X_NAMES(s, avx512, sl3x_policy_avx512)
QVN_TARGET_NS_END
