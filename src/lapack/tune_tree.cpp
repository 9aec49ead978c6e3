// tuning_tree_lookup, geqr_tuning_lookup: the tuning trees of the tall-skinny
// QR. A tree is walked by CPU-type code, thread count and precision to a leaf,
// a decision function of the matrix shape (m, n); its answer says whether a
// tall matrix takes the tall-skinny QR (parameter 3) and which row-block
// factor (0) and column block (1) it uses.
//
// Arguments: kind (1 double, 0 single), tree, parameter, m, n; by value for
// tuning_tree_lookup, by address for geqr_tuning_lookup.
// INFO: none. A tree number other than 0 or 1 has no tree and gives 0.
//
// The trees are constant data. Children stand in a fixed order: it decides
// the ties of the walk.
#include <cstdlib>

#include "lapack/lapack.h"
#include "runtime/cpu.h"

namespace qvn {

namespace {

constexpr int64_t k_open = INT64_MAX;  // a range without an upper end

// Rows by n, columns by m, each range given by its inclusive upper end.
struct decision_table {
  int nrows, ncols;
  const int64_t* n_hi;
  const int64_t* m_hi;
  const int64_t* values;  // row-major
};

int64_t decide(const decision_table& t, int64_t m, int64_t n) {
  int r = 0, c = 0;
  while (r < t.nrows - 1 && n > t.n_hi[r]) ++r;
  while (c < t.ncols - 1 && m > t.m_hi[c]) ++c;
  return t.values[r * t.ncols + c];
}

constexpr int64_t k_use_d_avx2_t18_n[] = {30, 250, k_open};
constexpr int64_t k_use_d_avx2_t18_m[] = {3500, 35000, k_open};
constexpr int64_t k_use_d_avx2_t18_v[] = {1, 1, 1, 0, 1, 1, 0, 0, 1};
constexpr decision_table k_use_d_avx2_t18 = {3, 3, k_use_d_avx2_t18_n, k_use_d_avx2_t18_m, k_use_d_avx2_t18_v};

constexpr int64_t k_use_s_avx2_t18_n[] = {30, 250, 400, 750, k_open};
constexpr int64_t k_use_s_avx2_t18_m[] = {3500, 62500, 150000, k_open};
constexpr int64_t k_use_s_avx2_t18_v[] = {1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1};
constexpr decision_table k_use_s_avx2_t18 = {5, 4, k_use_s_avx2_t18_n, k_use_s_avx2_t18_m, k_use_s_avx2_t18_v};

constexpr int64_t k_use_d_avx512_tkr_n[] = {30, 750, k_open};
constexpr int64_t k_use_d_avx512_tkr_m[] = {3500, 35000, k_open};
constexpr int64_t k_use_d_avx512_tkr_v[] = {0, 0, 0, 0, 1, 1, 0, 0, 1};
constexpr decision_table k_use_d_avx512_tkr = {3, 3, k_use_d_avx512_tkr_n, k_use_d_avx512_tkr_m, k_use_d_avx512_tkr_v};

constexpr int64_t k_use_s_avx512_tkr_n[] = {30, 75, 175, 400, 1500, k_open};
constexpr int64_t k_use_s_avx512_tkr_m[] = {3500, 7500, 35000, k_open};
constexpr int64_t k_use_s_avx512_tkr_v[] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0};
constexpr decision_table k_use_s_avx512_tkr = {6, 4, k_use_s_avx512_tkr_n, k_use_s_avx512_tkr_m, k_use_s_avx512_tkr_v};

constexpr int64_t k_mb_d_avx2_n[] = {3, 40, 112, k_open};
constexpr int64_t k_mb_d_avx2_m[] = {350, 3000, 32500, 175000, 400000, k_open};
constexpr int64_t k_mb_d_avx2_v[] = {200, 25, 500, 5000, 5000, 500, 200, 25, 25, 25, 25, 25, 5000, 5000, 6, 12, 12, 12, 50, 50, 6, 4, 6, 6};
constexpr decision_table k_mb_d_avx2 = {4, 6, k_mb_d_avx2_n, k_mb_d_avx2_m, k_mb_d_avx2_v};

constexpr int64_t k_nb_d_avx2_n[] = {3, 40, 112, k_open};
constexpr int64_t k_nb_d_avx2_m[] = {3000, 32500, 400000, k_open};
constexpr int64_t k_nb_d_avx2_v[] = {1, 12, 12, 24, 1, 12, 44, 44, 1, 24, 44, 44, 1, 12, 44, 44};
constexpr decision_table k_nb_d_avx2 = {4, 4, k_nb_d_avx2_n, k_nb_d_avx2_m, k_nb_d_avx2_v};

constexpr int64_t k_mb_s_avx2_n[] = {7, 17, 27, 40, 87, 112, 137, 162, 187, k_open};
constexpr int64_t k_mb_s_avx2_m[] = {6250, 8750, 12500, 20000, 32500, 45000, 62500, 87500, 125000, 175000, 250000, k_open};
constexpr int64_t k_mb_s_avx2_v[] = {25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 12, 8, 15, 15, 15, 15, 15, 15, 15, 25, 25, 25, 12, 8, 15, 15, 15, 15, 15, 15, 12, 12, 12, 12, 12, 8, 15, 15, 12, 12, 12, 12, 12, 12, 12, 12, 8, 15, 15, 4, 12, 12, 12, 12, 15, 15, 15, 15, 8, 15, 15, 4, 8, 8, 8, 8, 8, 8, 12, 12, 8, 6, 8, 8, 12, 8, 6, 8, 8, 8, 8, 8, 4, 6, 6, 6, 8, 4, 4, 6, 6, 6, 6, 8, 4, 4, 4, 4, 6, 4, 4, 6, 6, 6, 6, 8, 4, 4, 4, 4, 6, 6, 6, 6, 6, 6, 6, 6};
constexpr decision_table k_mb_s_avx2 = {10, 12, k_mb_s_avx2_n, k_mb_s_avx2_m, k_mb_s_avx2_v};

constexpr int64_t k_nb_s_avx2_n[] = {7, 17, 40, 62, 112, 137, 162, 187, k_open};
constexpr int64_t k_nb_s_avx2_m[] = {6250, 8750, 12500, 20000, 32500, 45000, 62500, k_open};
constexpr int64_t k_nb_s_avx2_v[] = {24, 24, 24, 24, 44, 44, 44, 44, 12, 12, 24, 24, 24, 24, 24, 44, 12, 12, 24, 24, 44, 44, 44, 44, 44, 12, 12, 24, 44, 44, 44, 44, 12, 12, 12, 24, 44, 44, 44, 44, 12, 12, 24, 24, 24, 24, 44, 44, 12, 12, 12, 12, 44, 44, 44, 44, 12, 12, 12, 12, 12, 44, 44, 44, 12, 12, 12, 12, 12, 24, 44, 44};
constexpr decision_table k_nb_s_avx2 = {9, 8, k_nb_s_avx2_n, k_nb_s_avx2_m, k_nb_s_avx2_v};

constexpr int64_t k_mb_d_avx512_tkr_n[] = {7, 17, 27, 40, 62, 87, 112, 137, 162, 187, k_open};
constexpr int64_t k_mb_d_avx512_tkr_m[] = {12500, 20000, 32500, 45000, 62500, 125000, 175000, 400000, k_open};
constexpr int64_t k_mb_d_avx512_tkr_v[] = {25, 25, 25, 25, 25, 25, 25, 25, 25, 12, 25, 25, 15, 15, 15, 25, 25, 25, 12, 25, 25, 15, 15, 15, 15, 15, 15, 12, 25, 25, 12, 12, 12, 12, 12, 12, 4, 25, 25, 25, 25, 25, 25, 25, 25, 15, 15, 15, 15, 25, 25, 25, 25, 25, 8, 12, 12, 25, 25, 25, 25, 25, 25, 8, 12, 12, 25, 25, 25, 25, 25, 15, 8, 12, 12, 12, 12, 25, 25, 25, 12, 12, 8, 15, 12, 12, 25, 25, 15, 12, 4, 15, 15, 12, 12, 25, 25, 15, 15};
constexpr decision_table k_mb_d_avx512_tkr = {11, 9, k_mb_d_avx512_tkr_n, k_mb_d_avx512_tkr_m, k_mb_d_avx512_tkr_v};

constexpr int64_t k_nb_d_avx512_tkr_n[] = {7, 40, 87, 112, 137, 162, 187, k_open};
constexpr int64_t k_nb_d_avx512_tkr_m[] = {6250, 12500, 20000, 32500, 62500, 87500, 125000, 175000, 250000, 400000, k_open};
constexpr int64_t k_nb_d_avx512_tkr_v[] = {24, 36, 36, 36, 36, 36, 36, 68, 68, 68, 68, 12, 12, 24, 24, 68, 68, 68, 68, 68, 68, 68, 12, 12, 24, 24, 36, 36, 36, 68, 68, 68, 68, 12, 12, 12, 24, 24, 36, 36, 36, 48, 48, 68, 12, 12, 12, 24, 24, 24, 36, 36, 48, 48, 68, 12, 12, 12, 24, 24, 24, 24, 36, 36, 36, 68, 12, 12, 12, 12, 24, 24, 24, 36, 36, 48, 68, 12, 12, 12, 12, 24, 24, 24, 36, 36, 48, 48};
constexpr decision_table k_nb_d_avx512_tkr = {8, 11, k_nb_d_avx512_tkr_n, k_nb_d_avx512_tkr_m, k_nb_d_avx512_tkr_v};

constexpr int64_t k_mb_s_avx512_tkr_n[] = {7, 17, 40, 62, 87, 162, 187, k_open};
constexpr int64_t k_mb_s_avx512_tkr_m[] = {20000, 45000, 125000, 175000, 250000, 400000, k_open};
constexpr int64_t k_mb_s_avx512_tkr_v[] = {25, 25, 25, 25, 25, 25, 25, 15, 15, 15, 15, 15, 15, 15, 6, 25, 25, 25, 25, 25, 25, 8, 25, 25, 25, 12, 12, 25, 12, 25, 25, 25, 12, 12, 25, 12, 25, 25, 25, 25, 25, 25, 8, 12, 12, 15, 15, 15, 15, 8, 6, 15, 25, 25, 15, 25};
constexpr decision_table k_mb_s_avx512_tkr = {8, 7, k_mb_s_avx512_tkr_n, k_mb_s_avx512_tkr_m, k_mb_s_avx512_tkr_v};

constexpr int64_t k_nb_s_avx512_tkr_n[] = {7, 17, 27, 40, 87, 162, 187, k_open};
constexpr int64_t k_nb_s_avx512_tkr_m[] = {6250, 8750, 12500, 20000, 45000, 62500, 125000, 175000, 250000, 400000, k_open};
constexpr int64_t k_nb_s_avx512_tkr_v[] = {36, 36, 36, 24, 36, 68, 68, 68, 68, 68, 68, 12, 68, 36, 36, 68, 68, 68, 68, 68, 68, 68, 24, 24, 24, 24, 36, 36, 36, 36, 68, 68, 68, 24, 24, 24, 24, 24, 24, 36, 36, 68, 68, 68, 12, 12, 12, 12, 24, 24, 36, 48, 68, 68, 68, 12, 12, 12, 12, 24, 24, 36, 48, 48, 48, 68, 12, 12, 12, 12, 36, 36, 48, 68, 68, 68, 68, 12, 12, 12, 12, 24, 36, 36, 48, 48, 68, 68};
constexpr decision_table k_nb_s_avx512_tkr = {8, 11, k_nb_s_avx512_tkr_n, k_nb_s_avx512_tkr_m, k_nb_s_avx512_tkr_v};

}  // namespace

// The leaves' decision functions, each taking the pair {m, n}.
#define QVN_TUNE_LEAF(name, table) \
  int64_t name(const int64_t* mn) { return decide(table, mn[0], mn[1]); }
QVN_TUNE_LEAF(tune_tsqr_use_d_avx2_t18, k_use_d_avx2_t18)
QVN_TUNE_LEAF(tune_tsqr_use_s_avx2_t18, k_use_s_avx2_t18)
// No caller reaches the 44-thread node while the library runs one thread;
// it answers as the 18-thread node until it is tuned on its own.
QVN_TUNE_LEAF(tune_tsqr_use_d_avx2_t44, k_use_d_avx2_t18)
QVN_TUNE_LEAF(tune_tsqr_use_s_avx2_t44, k_use_s_avx2_t18)
QVN_TUNE_LEAF(tune_tsqr_use_d_avx512_tkr, k_use_d_avx512_tkr)
QVN_TUNE_LEAF(tune_tsqr_use_s_avx512_tkr, k_use_s_avx512_tkr)
QVN_TUNE_LEAF(tune_tsqr_mb_d_avx2, k_mb_d_avx2)
QVN_TUNE_LEAF(tune_tsqr_nb_d_avx2, k_nb_d_avx2)
QVN_TUNE_LEAF(tune_tsqr_mb_s_avx2, k_mb_s_avx2)
QVN_TUNE_LEAF(tune_tsqr_nb_s_avx2, k_nb_s_avx2)
QVN_TUNE_LEAF(tune_tsqr_mb_d_avx512_tkr, k_mb_d_avx512_tkr)
QVN_TUNE_LEAF(tune_tsqr_nb_d_avx512_tkr, k_nb_d_avx512_tkr)
QVN_TUNE_LEAF(tune_tsqr_mb_s_avx512_tkr, k_mb_s_avx512_tkr)
QVN_TUNE_LEAF(tune_tsqr_nb_s_avx512_tkr, k_nb_s_avx512_tkr)
// Tree 0 has no caller; its leaves answer as the tall-skinny choice of the
// nearest node.
QVN_TUNE_LEAF(tune_tree0_p2_avx, k_use_d_avx2_t18)
QVN_TUNE_LEAF(tune_tree0_p2_avx512, k_use_d_avx512_tkr)
QVN_TUNE_LEAF(tune_tree0_p2_avx512_tkr, k_use_d_avx512_tkr)
#undef QVN_TUNE_LEAF

namespace {

struct tune_leaf {
  int64_t param;
  int64_t (*fn)(const int64_t* mn);
};
struct tune_prec {
  int64_t kind;  // 1 double, 0 single
  const tune_leaf* const* leaves;
};
struct tune_thread {
  int64_t count;
  const tune_prec* const* precs;
};
struct tune_cpu {
  int32_t code;
  int32_t pad;
  const tune_thread* const* threads;
};
struct tune_root {
  int64_t tree;
  const tune_cpu* const* cpus;
};

// Leaves, null-terminated.
#define QVN_LEAVES(var, mb, nb, use)                                       \
  constexpr tune_leaf var##_0 = {0, mb}, var##_1 = {1, nb}, var##_3 = {3, use}; \
  constexpr const tune_leaf* var[] = {&var##_0, &var##_1, &var##_3, nullptr};
QVN_LEAVES(k_lv_d_a2_18, tune_tsqr_mb_d_avx2, tune_tsqr_nb_d_avx2, tune_tsqr_use_d_avx2_t18)
QVN_LEAVES(k_lv_s_a2_18, tune_tsqr_mb_s_avx2, tune_tsqr_nb_s_avx2, tune_tsqr_use_s_avx2_t18)
QVN_LEAVES(k_lv_d_a2_44, tune_tsqr_mb_d_avx2, tune_tsqr_nb_d_avx2, tune_tsqr_use_d_avx2_t44)
QVN_LEAVES(k_lv_s_a2_44, tune_tsqr_mb_s_avx2, tune_tsqr_nb_s_avx2, tune_tsqr_use_s_avx2_t44)
QVN_LEAVES(k_lv_d_tkr, tune_tsqr_mb_d_avx512_tkr, tune_tsqr_nb_d_avx512_tkr,
           tune_tsqr_use_d_avx512_tkr)
QVN_LEAVES(k_lv_s_tkr, tune_tsqr_mb_s_avx512_tkr, tune_tsqr_nb_s_avx512_tkr,
           tune_tsqr_use_s_avx512_tkr)
#undef QVN_LEAVES
constexpr tune_leaf k_t0_avx_leaf = {2, tune_tree0_p2_avx};
constexpr tune_leaf k_t0_a512_leaf = {2, tune_tree0_p2_avx512};
constexpr tune_leaf k_t0_tkr_leaf = {2, tune_tree0_p2_avx512_tkr};
constexpr const tune_leaf* k_t0_avx_leaves[] = {&k_t0_avx_leaf, nullptr};
constexpr const tune_leaf* k_t0_a512_leaves[] = {&k_t0_a512_leaf, nullptr};
constexpr const tune_leaf* k_t0_tkr_leaves[] = {&k_t0_tkr_leaf, nullptr};

// Precision nodes: double first, then single.
constexpr tune_prec k_p_d_a2_18 = {1, k_lv_d_a2_18}, k_p_s_a2_18 = {0, k_lv_s_a2_18};
constexpr tune_prec k_p_d_a2_44 = {1, k_lv_d_a2_44}, k_p_s_a2_44 = {0, k_lv_s_a2_44};
constexpr tune_prec k_p_d_tkr = {1, k_lv_d_tkr}, k_p_s_tkr = {0, k_lv_s_tkr};
constexpr tune_prec k_p_t0_avx = {1, k_t0_avx_leaves}, k_p_t0_a512 = {1, k_t0_a512_leaves},
                    k_p_t0_tkr = {1, k_t0_tkr_leaves};
constexpr const tune_prec* k_ps_a2_18[] = {&k_p_d_a2_18, &k_p_s_a2_18, nullptr};
constexpr const tune_prec* k_ps_a2_44[] = {&k_p_d_a2_44, &k_p_s_a2_44, nullptr};
constexpr const tune_prec* k_ps_tkr[] = {&k_p_d_tkr, &k_p_s_tkr, nullptr};
constexpr const tune_prec* k_ps_t0_avx[] = {&k_p_t0_avx, nullptr};
constexpr const tune_prec* k_ps_t0_a512[] = {&k_p_t0_a512, nullptr};
constexpr const tune_prec* k_ps_t0_tkr[] = {&k_p_t0_tkr, nullptr};

// Thread nodes.
constexpr tune_thread k_th_a2_18 = {18, k_ps_a2_18}, k_th_a2_44 = {44, k_ps_a2_44},
                      k_th_tkr = {68, k_ps_tkr};
constexpr tune_thread k_th_t0_avx = {1, k_ps_t0_avx}, k_th_t0_a512 = {1, k_ps_t0_a512},
                      k_th_t0_tkr = {1, k_ps_t0_tkr};
constexpr const tune_thread* k_ths_a2[] = {&k_th_a2_18, &k_th_a2_44, nullptr};
constexpr const tune_thread* k_ths_tkr[] = {&k_th_tkr, nullptr};
constexpr const tune_thread* k_ths_t0_avx[] = {&k_th_t0_avx, nullptr};
constexpr const tune_thread* k_ths_t0_a512[] = {&k_th_t0_a512, nullptr};
constexpr const tune_thread* k_ths_t0_tkr[] = {&k_th_t0_tkr, nullptr};

// CPU nodes and the roots.
constexpr tune_cpu k_cpu_a2 = {5, 0, k_ths_a2}, k_cpu_tkr = {6, 0, k_ths_tkr};
constexpr tune_cpu k_cpu_t0_avx = {4, 0, k_ths_t0_avx}, k_cpu_t0_a512 = {7, 0, k_ths_t0_a512},
                   k_cpu_t0_tkr = {6, 0, k_ths_t0_tkr};
constexpr const tune_cpu* k_cpus_t0[] = {&k_cpu_t0_avx, &k_cpu_t0_a512, &k_cpu_t0_tkr, nullptr};
constexpr const tune_cpu* k_cpus_t1[] = {&k_cpu_a2, &k_cpu_tkr, nullptr};
constexpr tune_root k_root0 = {0, k_cpus_t0}, k_root1 = {1, k_cpus_t1};
constexpr const tune_root* k_roots[2] = {&k_root0, &k_root1};

int64_t cpu_distance(int32_t node, int32_t c) {
  if (node == c) return 0;
  if (c == 6) return 2147483647;  // on the many-core type only an exact node counts
  return std::llabs(static_cast<long long>(node) - c);
}

}  // namespace

int64_t tuning_tree_lookup_for(int32_t cpu_type, int64_t threads, int64_t kind, int64_t tree,
                               int64_t param, int64_t m, int64_t n) {
  if (tree < 0 || tree > 1) return 0;
  const tune_root* root = k_roots[tree];
  const tune_cpu* cpu = root->cpus[0];
  for (int k = 1; root->cpus[k]; ++k)
    if (cpu_distance(root->cpus[k]->code, cpu_type) < cpu_distance(cpu->code, cpu_type))
      cpu = root->cpus[k];
  const tune_thread* th = cpu->threads[0];
  for (int k = 1; cpu->threads[k]; ++k)
    if (std::llabs(cpu->threads[k]->count - threads) < std::llabs(th->count - threads))
      th = cpu->threads[k];
  const tune_prec* prec = nullptr;
  const tune_prec* fallback = th->precs[0];
  for (int k = 0; th->precs[k]; ++k) {
    if (th->precs[k]->kind == kind) {
      prec = th->precs[k];
      break;
    }
    if (th->precs[k]->kind != 1) fallback = th->precs[k];
  }
  if (prec == nullptr) prec = fallback;
  const tune_leaf* leaf = prec->leaves[0];
  for (int k = 0; prec->leaves[k]; ++k)
    if (prec->leaves[k]->param == param) {
      leaf = prec->leaves[k];
      break;
    }
  const int64_t mn[2] = {m, n};
  return leaf->fn(mn);
}

int64_t tuning_tree_lookup(int64_t kind, int64_t tree, int64_t param, int64_t m, int64_t n) {
  return tuning_tree_lookup_for(cpu_type_get(), thread_count_get(), kind, tree, param, m, n);
}

int64_t geqr_tuning_lookup(const int64_t* kind, const int64_t* tree, const int64_t* param,
                           const int64_t* m, const int64_t* n) {
  return tuning_tree_lookup(*kind, *tree, *param, *m, *n);
}

}  // namespace qvn
