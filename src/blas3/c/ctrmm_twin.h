// The CTRMM members of one road (def or cbwr), bound to that road's CGEMM:
// QVN_CTRMM_ROAD(t, is_def) defines every member of QVN_CTRMM_CLASSIC_MEMBERS
// in the including file's per-target namespace. The two roads make the same
// calls with the same sizes; they differ in their CGEMM and in the def
// pairing of the left op-N and op-T case kernels.
#pragma once

#include "blas3/c/cgemm.h"
#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrmm_case_body.h"
#include "blas3/c/ctrmm_layers_body.h"

#define QVN_CTRMM_ROAD(t, is_def)                                                               \
  namespace {                                                                                   \
  struct ctrmm_twin {                                                                           \
    static constexpr auto gemm = &cgemm_##t;                                                    \
    static constexpr ctrmm_sig* blocked = &ctrmm_blocked_##t;                                   \
    static constexpr ctrmm_sig* diag_blocked = &ctrmm_diag_blocked_##t;                         \
    static constexpr ctrmm_case_sig* left_n = &ctrmm_case_left_n_##t;                           \
    static constexpr ctrmm_case_sig* left_t = &ctrmm_case_left_t_##t;                           \
    static constexpr ctrmm_case_sig* left_c = &ctrmm_case_left_c_##t;                           \
    static constexpr ctrmm_case_sig* right_n = &ctrmm_case_right_n_##t;                         \
    static constexpr ctrmm_case_sig* right_t = &ctrmm_case_right_t_##t;                         \
    static constexpr ctrmm_case_sig* right_c = &ctrmm_case_right_c_##t;                         \
  };                                                                                            \
  }                                                                                             \
  void ctrmm_##t(QVN_CTRMM_ARGS) { ctrmm_layers::variant<ctrmm_twin>(QVN_CTRMM_FWD); }           \
  void ctrmm_blocked_##t(QVN_CTRMM_ARGS) { ctrmm_layers::blocked<ctrmm_twin>(QVN_CTRMM_FWD); }   \
  void ctrmm_diag_blocked_##t(QVN_CTRMM_ARGS) {                                                 \
    ctrmm_layers::diag_blocked<ctrmm_twin>(QVN_CTRMM_FWD);                                      \
  }                                                                                             \
  void ctrmm_case_left_n_##t(QVN_CTRMM_CASE_ARGS) {                                             \
    ctrmm_case::left_nt_kernel<ctrmm_case::op_n, is_def>(QVN_CTRMM_CASE_FWD);                   \
  }                                                                                             \
  void ctrmm_case_left_t_##t(QVN_CTRMM_CASE_ARGS) {                                             \
    ctrmm_case::left_nt_kernel<ctrmm_case::op_t, is_def>(QVN_CTRMM_CASE_FWD);                   \
  }                                                                                             \
  /* The remaining kernels never look at an address: one body on both roads. */                 \
  void ctrmm_case_left_c_##t(QVN_CTRMM_CASE_ARGS) { ctrmm_case::left_c_kernel(QVN_CTRMM_CASE_FWD); } \
  void ctrmm_case_right_n_##t(QVN_CTRMM_CASE_ARGS) {                                            \
    ctrmm_case::right_kernel<ctrmm_case::op_n>(QVN_CTRMM_CASE_FWD);                             \
  }                                                                                             \
  void ctrmm_case_right_t_##t(QVN_CTRMM_CASE_ARGS) {                                            \
    ctrmm_case::right_kernel<ctrmm_case::op_t>(QVN_CTRMM_CASE_FWD);                             \
  }                                                                                             \
  void ctrmm_case_right_c_##t(QVN_CTRMM_CASE_ARGS) {                                            \
    ctrmm_case::right_kernel<ctrmm_case::op_c>(QVN_CTRMM_CASE_FWD);                             \
  }
