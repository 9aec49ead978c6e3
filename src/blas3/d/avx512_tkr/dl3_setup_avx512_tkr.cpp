// Parameter-record initialiser, blocking callback and kernel-set set-up of
// the double-precision framework on the avx512_tkr target.
#include "blas3/d/avx512_tkr/dl3_setup_avx512_tkr.h"
#include "blas3/framework/l3x_names.h"

QVN_TARGET_NS_BEGIN
void dl3_params_init_avx512_tkr(l3_params* p) { l3x::params_init<dl3x_policy_avx512_tkr>(p); }
int32_t dl3_blocking_avx512_tkr(l3_params* p, const l3_matrix* a, const l3_matrix* b, const l3_matrix* c) {
  return l3x::blocking<dl3x_policy_avx512_tkr>(p, a, b, c);
}
void dl3_setup_avx512_tkr(const dl3_problem* p, const l3_matrix* a, const l3_matrix* b, const l3_matrix* c,
                  const l3_params* tmpl, dl3_kernel_set* set) {
  l3x::setup<dl3x_policy_avx512_tkr>(p, a, b, c, tmpl, set);
}
// The kernel set's routines under their names. (The direct driver's three
// tables are the one kernel table of the policy, [pair][beta class].)
QVN_DL3X_NAMES(avx512_tkr, dl3x_policy_avx512_tkr)
QVN_TARGET_NS_END
