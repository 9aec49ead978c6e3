// The whole-sliver A packer of the family-10h DGEMM drivers: pairs read as
// they come, the next step's source lines and the line after each written
// block prefetched in every step.
#include "blas3/d/dgemm_pack_a_alpha_body.h"

QVN_TARGET_NS_BEGIN
namespace {
constexpr pack_a_alpha::prefetch_plan k_fam10h = {64, true, 64, 0, false};
}  // namespace

void dgemm_amd_fam10h_pack_a_n_alpha_cbwr(const int64_t* m, const int64_t* k, const double* a,
                                          const int64_t* lda, double* ap, const int64_t* ldap,
                                          const double* alpha) {
  pack_a_alpha::pack<k_fam10h>(m, k, a, lda, ap, ldap, alpha);
}
// The same routine under the def driver's name.
void dgemm_amd_fam10h_pack_a_n_alpha_def(const int64_t* m, const int64_t* k, const double* a,
                                         const int64_t* lda, double* ap, const int64_t* ldap,
                                         const double* alpha) {
  dgemm_amd_fam10h_pack_a_n_alpha_cbwr(m, k, a, lda, ap, ldap, alpha);
}

QVN_TARGET_NS_END
