// The direct driver's three kernel tables of a target, from its twelve
// direct kernels of a real precision: index 4*code(op(A)) + code(op(B))
// with N 0, T 1, C 3 (on real data C is served by the T kernel), code-2
// indices null. Templates over the real type R.
#pragma once

#include "blas3/framework/kset/ddirect.h"
#include "blas3/framework/kernel_table.h"
#include "blas3/framework/l3_kernel_set.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace ddirect {

// One beta form's four kernels.
template <class R>
struct kernel_row {
  direct_sig<R>* nn;
  direct_sig<R>* nt;
  direct_sig<R>* tn;
  direct_sig<R>* tt;
};

template <class R>
using tables = kernel_table<typename l3_kernel_sigs<R>::direct, l3_direct_pairs, 3>;

template <class R>
constexpr void fill_tables(tables<R>& t, int32_t beta_class, const kernel_row<R>& r) {
  direct_sig<R>* const by_pair[16] = {r.nn, r.nt, nullptr, r.nt, r.tn, r.tt, nullptr, r.tt,
                                      nullptr, nullptr, nullptr, nullptr, r.tn, r.tt, nullptr, r.tt};
  for (int i = 0; i < 16; ++i) t.k[i][beta_class][0] = by_pair[i];
}

template <class R>
constexpr tables<R> make_tables(const kernel_row<R>& beta0, const kernel_row<R>& beta1,
                                const kernel_row<R>& general) {
  tables<R> t{};
  fill_tables(t, l3::beta_zero, beta0);
  fill_tables(t, l3::beta_one, beta1);
  fill_tables(t, l3::beta_any, general);
  return t;
}

}  // namespace ddirect
QVN_TARGET_NS_END

// The tables of target t from its kernels' names.
#define QVN_DDIRECT_TABLES(t)                                                                \
  ddirect::make_tables<double>({dgemm_direct_nn_beta0_##t, dgemm_direct_nt_beta0_##t,        \
                                dgemm_direct_tn_beta0_##t, dgemm_direct_tt_beta0_##t},       \
                               {dgemm_direct_nn_beta1_##t, dgemm_direct_nt_beta1_##t,        \
                                dgemm_direct_tn_beta1_##t, dgemm_direct_tt_beta1_##t},       \
                               {dgemm_direct_nn_beta_##t, dgemm_direct_nt_beta_##t,          \
                                dgemm_direct_tn_beta_##t, dgemm_direct_tt_beta_##t})
