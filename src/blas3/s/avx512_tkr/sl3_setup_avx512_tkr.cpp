// Parameter-record initialiser, blocking callback and kernel-set set-up of
// the single-precision framework on the avx512_tkr target, and the set's
// routines under their names.
#include "blas3/framework/l3x_names.h"
#include "blas3/s/avx512_tkr/sl3_setup_avx512_tkr.h"

QVN_TARGET_NS_BEGIN
// The record asks for kernel set 1 (and already holds its blocks) when the
// processor and the reproducibility mode allow it.
void sl3_params_init_avx512_tkr(l3_params* p) { l3x::params_init<sl3x_policy_avx512_tkr>(p); }
int32_t sl3_blocking_avx512_tkr(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                                const l3_matrix* c) {
  return l3x::blocking<sl3x_policy_avx512_tkr>(p, a, b, c);
}
void sl3_setup_avx512_tkr(const sl3_problem* p, const l3_matrix* a, const l3_matrix* b,
                          const l3_matrix* c, const l3_params* tmpl, sl3_kernel_set* set) {
  l3x::setup<sl3x_policy_avx512_tkr>(p, a, b, c, tmpl, set);
}
QVN_L3X_NAMES(s, avx512_tkr, sl3x_policy_avx512_tkr)
// Kernel set 1's own slot functions (the others are set 2's).
constexpr auto& sl3_cb_pack_b_n_4fmaps_avx512_tkr = l3x::cb_pack_b<sl3x_policy_avx512_tkr_set1, l3_pack_n>;
constexpr auto& sl3_cb_pack_b_t_4fmaps_avx512_tkr = l3x::cb_pack_b<sl3x_policy_avx512_tkr_set1, l3_pack_t>;
constexpr auto& sgemm_cb_kernel_4fmaps_avx512_tkr = l3x::cb_kernel<sl3x_policy_avx512_tkr_set1>;
QVN_TARGET_NS_END
