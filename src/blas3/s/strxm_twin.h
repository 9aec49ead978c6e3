// The callees of one road (def or cbwr) for the templates of
// strxm_sweep.h: QVN_STRXM_TWIN(name, t) defines struct NAME in the
// including file's per-target namespace (each file its own name: the files
// of a folder are compiled together in batches).
#pragma once

#include "blas3/s/sgemm.h"
#include "blas3/s/strxm.h"
#include "blas3/s/strxm_sweep.h"

#define QVN_STRXM_TWIN(name, t)                                                               \
  namespace {                                                                                 \
  struct name {                                                                               \
    static constexpr auto gemm = &sgemm_##t;                                                  \
    static constexpr auto any_subnormal = &svec_any_subnormal_##t;                            \
    static constexpr strxm_sig* trsm_unblocked = &strsm_unblocked_##t;                        \
    static constexpr strxm_sig* trsm_blocked = &strsm_blocked_##t;                            \
    static constexpr strxm_sig* trsm_diag_driver = &strsm_diag_driver_##t;                    \
    static constexpr strxm_sig* trsm_left_upper_n = &strsm_diag_left_upper_n_##t;             \
    static constexpr strxm_sig* trsm_left_lower_n = &strsm_diag_left_lower_n_##t;             \
    static constexpr strxm_sig* trsm_left_t = &strsm_diag_left_t_##t;                         \
    static constexpr strxm_sig* trsm_right = &strsm_diag_right_##t;                           \
    static constexpr strxm_sig* trmm_blocked = &strmm_blocked_##t;                            \
    static constexpr strxm_sig* trmm_diag_driver = &strmm_diag_driver_##t;                    \
    static constexpr strmm_left_kernel_sig* trmm_left_upper_n = &strmm_diag_left_upper_n_##t; \
    static constexpr strmm_left_kernel_sig* trmm_left_lower_n = &strmm_diag_left_lower_n_##t; \
    static constexpr strmm_left_kernel_sig* trmm_left_upper_t = &strmm_diag_left_upper_t_##t; \
    static constexpr strmm_left_kernel_sig* trmm_left_lower_t = &strmm_diag_left_lower_t_##t; \
    static constexpr strxm_sig* trmm_right = &strmm_diag_right_##t;                           \
  };                                                                                          \
  }
