// The CTRSM members of one road (def or cbwr), bound to that road's CGEMM:
// QVN_CTRSM_ROAD(t, is_def) defines every member of QVN_CTRSM_CLASSIC_MEMBERS
// in the including file's per-target namespace.
#pragma once

#include "blas3/c/cgemm.h"
#include "blas3/c/ctrsm.h"
#include "blas3/c/ctrsm_case_body.h"
#include "blas3/c/ctrsm_sweep_body.h"
#include "blas3/c/ctrsm_unblocked_body.h"

#define QVN_CTRSM_ROAD(t, is_def)                                                                \
  namespace {                                                                                    \
  struct ctrsm_twin {                                                                            \
    static constexpr auto gemm = &cgemm_##t;                                                     \
    static constexpr ctrsm_sig* unblocked = &ctrsm_unblocked_##t;                                \
    static constexpr ctrsm_sig* blocked = &ctrsm_blocked_##t;                                    \
    static constexpr ctrsm_sig* diag_blocked = &ctrsm_diag_blocked_##t;                          \
    static constexpr ctrsm_sig* left_upper_n = &ctrsm_case_left_upper_n_##t;                     \
    static constexpr ctrsm_sig* left_lower_n = &ctrsm_case_left_lower_n_##t;                     \
    static constexpr ctrsm_sig* left_tc = &ctrsm_case_left_tc_##t;                               \
    static constexpr ctrsm_sig* right_n = &ctrsm_case_right_n_##t;                               \
    static constexpr ctrsm_sig* right_tc = &ctrsm_case_right_tc_##t;                             \
  };                                                                                             \
  using ctrsm_body::is_letter;                                                                   \
  }                                                                                              \
  void ctrsm_##t(QVN_CTRSM_ARGS) { ctrsm_sweep::variant<ctrsm_twin>(QVN_CTRSM_FWD); }            \
  void ctrsm_blocked_##t(QVN_CTRSM_ARGS) { ctrsm_sweep::layer<ctrsm_twin, 64>(QVN_CTRSM_FWD); }  \
  void ctrsm_diag_blocked_##t(QVN_CTRSM_ARGS) {                                                  \
    ctrsm_sweep::layer<ctrsm_twin, 32>(QVN_CTRSM_FWD);                                           \
  }                                                                                              \
  void ctrsm_unblocked_##t(QVN_CTRSM_ARGS) {                                                     \
    (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;                            \
    constexpr auto sums = is_def ? ctrsm_body::sums_def : ctrsm_body::sums_cbwr;                \
    ctrsm_body::unblocked<sums>(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);          \
  }                                                                                              \
  void ctrsm_case_left_upper_n_##t(QVN_CTRSM_ARGS) {                                             \
    if (*m > ctrsm_body::k_recip_table && is_letter(diag, 'N'))                                 \
      return ctrsm_unblocked_##t("L", "U", "N", diag, m, n, ctrsm_body::k_one, a, lda, b,       \
                                 ldb, 1, 1, 1, 1);                                              \
    (void)side, (void)uplo, (void)transa, (void)alpha, (void)side_len, (void)uplo_len,           \
        (void)transa_len, (void)diag_len;                                                        \
    ctrsm_body::left_kernel<is_def>(true, false, false, is_letter(diag, 'N'), m, n, a, lda, b,   \
                                    ldb);                                                        \
  }                                                                                              \
  void ctrsm_case_left_lower_n_##t(QVN_CTRSM_ARGS) {                                             \
    if (*m > ctrsm_body::k_recip_table && is_letter(diag, 'N'))                                 \
      return ctrsm_unblocked_##t("L", "L", "N", diag, m, n, ctrsm_body::k_one, a, lda, b,       \
                                 ldb, 1, 1, 1, 1);                                              \
    (void)side, (void)uplo, (void)transa, (void)alpha, (void)side_len, (void)uplo_len,           \
        (void)transa_len, (void)diag_len;                                                        \
    ctrsm_body::left_kernel<is_def>(false, false, false, is_letter(diag, 'N'), m, n, a, lda, b,  \
                                    ldb);                                                        \
  }                                                                                              \
  void ctrsm_case_left_tc_##t(QVN_CTRSM_ARGS) {                                                  \
    if (*m > ctrsm_body::k_recip_table && is_letter(diag, 'N'))                                 \
      return ctrsm_unblocked_##t("L", uplo, transa, diag, m, n, ctrsm_body::k_one, a, lda, b,   \
                                 ldb, 1, 1, 1, 1);                                              \
    (void)side, (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;   \
    ctrsm_body::left_kernel<is_def>(!is_letter(uplo, 'U'), true, is_letter(transa, 'C'),         \
                                    is_letter(diag, 'N'), m, n, a, lda, b, ldb);                 \
  }                                                                                              \
  void ctrsm_case_right_n_##t(QVN_CTRSM_ARGS) {                                                  \
    if (*n > ctrsm_body::k_recip_table && is_letter(diag, 'N'))                                 \
      return ctrsm_unblocked_##t("R", uplo, "N", diag, m, n, ctrsm_body::k_one, a, lda, b,      \
                                 ldb, 1, 1, 1, 1);                                              \
    (void)side, (void)transa, (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len,     \
        (void)diag_len;                                                                          \
    ctrsm_body::right_kernel<is_def>(false, is_letter(uplo, 'U'), false, is_letter(diag, 'N'),   \
                                     m, n, a, lda, b, ldb);                                      \
  }                                                                                              \
  /* One body under both roads' names: it never looks at an address. */                          \
  void ctrsm_case_right_tc_##t(QVN_CTRSM_ARGS) {                                                 \
    if (*n > ctrsm_body::k_recip_table && is_letter(diag, 'N'))                                 \
      return ctrsm_unblocked_##t("R", uplo, transa, diag, m, n, ctrsm_body::k_one, a, lda, b,   \
                                 ldb, 1, 1, 1, 1);                                              \
    (void)side, (void)alpha, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;   \
    ctrsm_body::right_kernel<false>(true, !is_letter(uplo, 'U'), is_letter(transa, 'C'),         \
                                    is_letter(diag, 'N'), m, n, a, lda, b, ldb);                 \
  }
