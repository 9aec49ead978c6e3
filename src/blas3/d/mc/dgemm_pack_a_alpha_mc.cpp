// The whole-sliver A packers of the two rows of the mc kernel object: row 0
// prefetches the source four steps ahead, row 1 two steps ahead and the
// destination block two column groups along.
#include "blas3/d/dgemm_pack_a_alpha_body.h"

QVN_TARGET_NS_BEGIN
namespace {
constexpr pack_a_alpha::prefetch_plan k_row0 = {256, false, 0, 0, true};
constexpr pack_a_alpha::prefetch_plan k_row1 = {128, false, 256, 320, true};
}  // namespace

void dgemm_pack_a_n_alpha_mc(const int64_t* m, const int64_t* k, const double* a,
                             const int64_t* lda, double* ap, const int64_t* ldap,
                             const double* alpha) {
  pack_a_alpha::pack<k_row0>(m, k, a, lda, ap, ldap, alpha);
}
void dgemm_pack_a_n_alpha_alt_mc(const int64_t* m, const int64_t* k, const double* a,
                                 const int64_t* lda, double* ap, const int64_t* ldap,
                                 const double* alpha) {
  pack_a_alpha::pack<k_row1>(m, k, a, lda, ap, ldap, alpha);
}

QVN_TARGET_NS_END
