// The routine names of one target's kernel set in one precision, bound to
// the framework's template instances (one function, a second name): the
// slot functions, drivers, work callbacks and block set-ups as the
// set-ups store them. Expanded once per target and precision inside the
// target's namespace, with the precision's letter (s, d, c, z) as x.
#pragma once

#define QVN_L3X_NAMES(x, t, P)                                                                    \
  constexpr auto& x##l3_cb_scale_##t = l3x::cb_scale<P>;                                          \
  constexpr auto& x##l3_cb_pack_a_n_##t = l3x::cb_pack_a<P, false>;                               \
  constexpr auto& x##l3_cb_pack_a_t_##t = l3x::cb_pack_a<P, true>;                                \
  constexpr auto& x##l3_cb_pack_b_n_##t = l3x::cb_pack_b<P, false>;                               \
  constexpr auto& x##l3_cb_pack_b_t_##t = l3x::cb_pack_b<P, true>;                                \
  constexpr auto& x##gemm_cb_kernel_##t = l3x::cb_kernel<P>;                                      \
  constexpr auto& x##l3_cb_nopack_##t = l3x::cb_nopack<P>;                                        \
  constexpr auto& x##gemm_blocked_##t = l3x::gemm_blocked<P>;                                     \
  constexpr auto& x##gemm_blocked_alt_##t = l3x::gemm_blocked_alt<P>;                             \
  constexpr auto& x##gemm_direct_##t = l3x::gemm_direct<P>;                                       \
  constexpr auto& x##l3_block_setup_##t = l3x::block_setup<P>;                                    \
  constexpr auto& x##trsm_block_setup_##t = l3x::trsm_block_setup<P>;                             \
  constexpr auto& x##l3_work_alloc_##t = l3x::work_alloc<P>;                                      \
  constexpr auto& x##l3_work_size_##t = l3x::work_size<P>;                                        \
  constexpr auto& x##l3_work_attach_##t = l3x::work_attach<P>;                                    \
  constexpr auto& x##l3_work_free_##t = l3x::work_free<P>;                                        \
  constexpr auto& x##trsm_blocked_left_upper_##t = l3x::trsm_blocked_left<P, true>;               \
  constexpr auto& x##trsm_blocked_left_lower_##t = l3x::trsm_blocked_left<P, false>;              \
  constexpr auto& x##trsm_blocked_right_upper_##t = l3x::trsm_blocked_right<P, true>;             \
  constexpr auto& x##trsm_blocked_right_lower_##t = l3x::trsm_blocked_right<P, false>;            \
  constexpr auto& x##trsm_cb_diag_left_unit_##t = l3x::trsm_diag_fix<P, true, true>;              \
  constexpr auto& x##trsm_cb_diag_left_nonunit_##t = l3x::trsm_diag_fix<P, true, false>;          \
  constexpr auto& x##trsm_cb_diag_right_unit_##t = l3x::trsm_diag_fix<P, false, true>;            \
  constexpr auto& x##trsm_cb_diag_right_nonunit_##t = l3x::trsm_diag_fix<P, false, false>;        \
  constexpr auto& x##trsm_cb_pack_a_left_upper_##t = l3x::trsm_pack_from_diag<P, true>;           \
  constexpr auto& x##trsm_cb_pack_a_left_lower_##t = l3x::trsm_pack_to_diag<P, true>;             \
  constexpr auto& x##trsm_cb_pack_b_right_upper_##t = l3x::trsm_pack_to_diag<P, false>;           \
  constexpr auto& x##trsm_cb_pack_b_right_lower_##t = l3x::trsm_pack_from_diag<P, false>;         \
  constexpr auto& x##trsm_cb_kernel_left_upper_##t = l3x::trsm_cb_kernel<P, l3_tri_left_upper>;   \
  constexpr auto& x##trsm_cb_kernel_left_lower_##t = l3x::trsm_cb_kernel<P, l3_tri_left_lower>;   \
  constexpr auto& x##trsm_cb_kernel_right_upper_##t = l3x::trsm_cb_kernel<P, l3_tri_right_upper>; \
  constexpr auto& x##trsm_cb_kernel_right_lower_##t = l3x::trsm_cb_kernel<P, l3_tri_right_lower>; \
  constexpr auto& x##trmm_blocked_left_upper_##t = l3x::trmm_blocked_left<P, true>;               \
  constexpr auto& x##trmm_blocked_left_lower_##t = l3x::trmm_blocked_left<P, false>;              \
  constexpr auto& x##trmm_blocked_right_upper_##t = l3x::trmm_blocked_right<P, true>;             \
  constexpr auto& x##trmm_blocked_right_lower_##t = l3x::trmm_blocked_right<P, false>;            \
  constexpr auto& x##trmm_cb_diag_left_unit_##t = l3x::trsm_diag_fix<P, true, true>;              \
  constexpr auto& x##trmm_cb_diag_right_unit_##t = l3x::trsm_diag_fix<P, false, true>;            \
  constexpr auto& x##trmm_cb_kernel_left_upper_##t = l3x::trmm_cb_kernel<P, l3_tri_left_upper>;   \
  constexpr auto& x##trmm_cb_kernel_left_lower_##t = l3x::trmm_cb_kernel<P, l3_tri_left_lower>;   \
  constexpr auto& x##trmm_cb_kernel_right_upper_##t = l3x::trmm_cb_kernel<P, l3_tri_right_upper>; \
  constexpr auto& x##trmm_cb_kernel_right_lower_##t = l3x::trmm_cb_kernel<P, l3_tri_right_lower>; \
  constexpr auto& x##symm_cb_pack_a_upper_##t = l3x::symm_pack_a<P, true>;                        \
  constexpr auto& x##symm_cb_pack_a_lower_##t = l3x::symm_pack_a<P, false>;                       \
  constexpr auto& x##symm_cb_pack_b_upper_##t = l3x::symm_pack_b<P, true>;                        \
  constexpr auto& x##symm_cb_pack_b_lower_##t = l3x::symm_pack_b<P, false>;                       \
  constexpr auto& x##syrk_blocked_##t = l3x::syrk_blocked<P>;                                     \
  constexpr auto& x##syrk_blocked_alt_##t = l3x::syrk_blocked_alt<P>;                             \
  constexpr auto& x##syrk_cb_scale_tri_##t = l3x::syrk_scale_tri<P>;                              \
  constexpr auto& x##syrk_cb_kernel_upper_##t = l3x::syrk_cb_kernel<P, true>;                     \
  constexpr auto& x##syrk_cb_kernel_lower_##t = l3x::syrk_cb_kernel<P, false>;

// The double-precision names (dgemm_blocked_avx2, dl3_cb_scale_avx2, ...).
#define QVN_DL3X_NAMES(t, P) QVN_L3X_NAMES(d, t, P)
