// Packing of A stored not transposed, scaled by alpha, into whole slivers of
// 4 rows: the part of the A-pack step of the mc kernel object (both rows)
// and of the family-10h DGEMM drivers that fills every complete sliver.
//
// (m, k, a, lda, ap, ldap, alpha), integers by address: sliver p < m/4 (m
// rounded down to a multiple of 4) starts at ap[p*ldap]; its element
// 4j + r holds alpha*A(4p + r, j) for j < k and +0.0 for k <= j < k4 (k
// rounded up to a multiple of 4). Elements 4*k4 .. ldap-1 of a sliver and
// the rows from 4*(m/4) on are not touched (the caller packs the last 1 to 3
// rows). Nothing is written for m < 4 or k = 0. ap is 16-byte aligned and
// ldap even: every store is an aligned pair of rows of one column. Each
// element is one multiplication, also for alpha 1.
//
// The members write the same values; they differ in their prefetches and,
// for the mc members, in reading A with aligned pairs when A and lda allow.
#pragma once

#include <cstdint>

namespace qvn {

using dgemm_pack_a_alpha_sig = void(const int64_t* m, const int64_t* k, const double* a,
                                    const int64_t* lda, double* ap, const int64_t* ldap,
                                    const double* alpha);

namespace mc {
dgemm_pack_a_alpha_sig dgemm_pack_a_n_alpha_mc;      // row 0 of the kernel object
dgemm_pack_a_alpha_sig dgemm_pack_a_n_alpha_alt_mc;  // row 1
}  // namespace mc

// The family-10h drivers' member (SSE3 path); _def is the same routine.
namespace fam10h {
dgemm_pack_a_alpha_sig dgemm_amd_fam10h_pack_a_n_alpha_cbwr;
dgemm_pack_a_alpha_sig dgemm_amd_fam10h_pack_a_n_alpha_def;
}  // namespace fam10h

}  // namespace qvn
