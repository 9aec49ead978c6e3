// The twelve side-L dispatchers of DLASR and SLASR: the first call of each
// stores the member of this processor's CPU type in the case's slot, every
// call then passes its six arguments on unchanged. The CPU-type code alone
// decides (no reproducible member); a code without a member prints catalog
// message 1213 and ends the process with exit code 1.
#include <atomic>

#include "lapack/rotations/rotations.h"
#include "runtime/dispatch.h"

namespace qvn {

using dlasr_l_fn_elem = double;
using slasr_l_fn_elem = float;

#define QVN_LASR_DISPATCHER(fn_t, dispatcher, family)                                             \
  static std::atomic<fn_t*> family##_slot{nullptr};                                               \
  static constexpr fn_t* family##_variants[dt_count] = QVN_DISPATCH_VARIANTS(family);             \
  void dispatcher(const int64_t* m, const int64_t* n, const fn_t##_elem* c, const fn_t##_elem* s, \
                  fn_t##_elem* a, const int64_t* lda) {                                           \
    dispatch_get(&family##_slot, family##_variants)(m, n, c, s, a, lda);                          \
  }

QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_lvf_dispatch, dlasr_l_vf)
QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_lvb_dispatch, dlasr_l_vb)
QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_ltf_dispatch, dlasr_l_tf)
QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_ltb_dispatch, dlasr_l_tb)
QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_lbf_dispatch, dlasr_l_bf)
QVN_LASR_DISPATCHER(dlasr_l_fn, dlasr_lbb_dispatch, dlasr_l_bb)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_vf_dispatch, slasr_l_vf)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_vb_dispatch, slasr_l_vb)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_tf_dispatch, slasr_l_tf)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_tb_dispatch, slasr_l_tb)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_bf_dispatch, slasr_l_bf)
QVN_LASR_DISPATCHER(slasr_l_fn, slasr_l_bb_dispatch, slasr_l_bb)

}  // namespace qvn

#undef QVN_LASR_DISPATCHER
