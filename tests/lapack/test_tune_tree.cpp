// Tuning trees of the tall-skinny QR: the walk (CPU node, thread node,
// precision, parameter) and the decision tables at their range boundaries.
#include <gtest/gtest.h>

#include "lapack/lapack.h"
#include "runtime/cpu.h"

namespace test_tune_tree {

using namespace qvn;

namespace {

TEST(TuningTrees, DecisionTablesAtTheirBoundaries) {
  struct row {
    const char* name;
    int64_t (*fn)(const int64_t*);
    int64_t m, n, want;
  };
  const row rows[] = {
      {"use_d_avx2_t18", tune_tsqr_use_d_avx2_t18, 3500, 31, 0},
      {"use_d_avx2_t18", tune_tsqr_use_d_avx2_t18, 3501, 31, 1},
      {"use_d_avx2_t18", tune_tsqr_use_d_avx2_t18, 0, 30, 1},
      {"use_d_avx2_t18", tune_tsqr_use_d_avx2_t18, 35000, 251, 0},
      {"use_d_avx2_t18", tune_tsqr_use_d_avx2_t18, 35001, 251, 1},
      {"use_s_avx2_t18", tune_tsqr_use_s_avx2_t18, 62501, 751, 1},
      {"use_s_avx2_t18", tune_tsqr_use_s_avx2_t18, 150000, 750, 0},
      {"use_s_avx2_t18", tune_tsqr_use_s_avx2_t18, 150001, 401, 1},
      {"use_d_avx512_tkr", tune_tsqr_use_d_avx512_tkr, 4000, 100, 1},
      {"use_d_avx512_tkr", tune_tsqr_use_d_avx512_tkr, 1000000, 30, 0},
      {"use_d_avx512_tkr", tune_tsqr_use_d_avx512_tkr, 35001, 751, 1},
      {"use_d_avx512_tkr", tune_tsqr_use_d_avx512_tkr, 35000, 751, 0},
      {"use_s_avx512_tkr", tune_tsqr_use_s_avx512_tkr, 3501, 76, 1},
      {"use_s_avx512_tkr", tune_tsqr_use_s_avx512_tkr, 7500, 176, 0},
      {"use_s_avx512_tkr", tune_tsqr_use_s_avx512_tkr, 1000000, 1501, 0},
      {"mb_d_avx2", tune_tsqr_mb_d_avx2, 350, 41, 5000},
      {"mb_d_avx2", tune_tsqr_mb_d_avx2, 200000, 113, 6},
      {"mb_d_avx2", tune_tsqr_mb_d_avx2, 400001, 3, 500},
      {"mb_d_avx2", tune_tsqr_mb_d_avx2, 32501, 3, 5000},
      {"nb_d_avx2", tune_tsqr_nb_d_avx2, 3000, 500, 1},
      {"nb_d_avx2", tune_tsqr_nb_d_avx2, 400001, 0, 24},
      {"nb_d_avx2", tune_tsqr_nb_d_avx2, 3001, 41, 24},
      {"mb_s_avx2", tune_tsqr_mb_s_avx2, 12501, 41, 4},
      {"mb_s_avx2", tune_tsqr_mb_s_avx2, 20001, 113, 12},
      {"mb_s_avx2", tune_tsqr_mb_s_avx2, 250001, 188, 6},
      {"mb_s_avx2", tune_tsqr_mb_s_avx2, 250001, 138, 8},
      {"nb_s_avx2", tune_tsqr_nb_s_avx2, 0, 41, 44},
      {"nb_s_avx2", tune_tsqr_nb_s_avx2, 6251, 41, 12},
      {"nb_s_avx2", tune_tsqr_nb_s_avx2, 62501, 8, 44},
      {"mb_d_avx512_tkr", tune_tsqr_mb_d_avx512_tkr, 0, 41, 4},
      {"mb_d_avx512_tkr", tune_tsqr_mb_d_avx512_tkr, 400001, 113, 15},
      {"mb_d_avx512_tkr", tune_tsqr_mb_d_avx512_tkr, 12501, 163, 8},
      {"nb_d_avx512_tkr", tune_tsqr_nb_d_avx512_tkr, 6251, 0, 36},
      {"nb_d_avx512_tkr", tune_tsqr_nb_d_avx512_tkr, 175001, 88, 48},
      {"nb_d_avx512_tkr", tune_tsqr_nb_d_avx512_tkr, 400001, 188, 48},
      {"mb_s_avx512_tkr", tune_tsqr_mb_s_avx512_tkr, 0, 18, 6},
      {"mb_s_avx512_tkr", tune_tsqr_mb_s_avx512_tkr, 175001, 41, 12},
      {"mb_s_avx512_tkr", tune_tsqr_mb_s_avx512_tkr, 20001, 188, 6},
      {"nb_s_avx512_tkr", tune_tsqr_nb_s_avx512_tkr, 6251, 8, 68},
      {"nb_s_avx512_tkr", tune_tsqr_nb_s_avx512_tkr, 12501, 0, 24},
      {"nb_s_avx512_tkr", tune_tsqr_nb_s_avx512_tkr, 20001, 163, 36},
  };
  for (const row& r : rows) {
    const int64_t mn[2] = {r.m, r.n};
    EXPECT_EQ(r.fn(mn), r.want) << r.name << " m=" << r.m << " n=" << r.n;
  }
}

TEST(TuningTrees, WalkChoosesNodesByDistanceThreadsKindAndParameter) {
  struct row {
    int32_t cpu;
    int64_t threads, kind, tree, param, m, n, want;
  };
  // m = 100, n = 20: the avx2 node takes the tall-skinny path (1), the
  // many-core node does not (0), so the answer shows which node was chosen.
  const row rows[] = {
      {7, 1, 1, 1, 3, 4000, 100, 1},  {7, 1, 1, 1, 3, 100, 20, 0},   {6, 1, 1, 1, 3, 100, 20, 0},
      {5, 1, 1, 1, 3, 100, 20, 1},    {0, 1, 1, 1, 3, 100, 20, 1},   {4, 1, 0, 1, 3, 100, 20, 1},
      // Parameters 0 and 1 and the precision kind.
      {5, 1, 1, 1, 0, 350, 41, 5000}, {5, 1, 0, 1, 0, 12501, 41, 4}, {5, 1, 1, 1, 1, 3001, 41, 24},
      {6, 1, 0, 1, 1, 6251, 8, 68},   {7, 1, 1, 1, 0, 0, 41, 4},
      // A parameter without a leaf takes the first leaf (the row block).
      {5, 1, 1, 1, 2, 350, 41, 5000},
      // A kind without a node falls back to the last node of another kind
      // than double: the single leaves.
      {5, 1, 2, 1, 0, 12501, 41, 4},
      // Tree 0: nearest node, earlier node on a tie (avx for avx2).
      {5, 1, 1, 0, 2, 100, 20, 1},    {6, 1, 1, 0, 2, 100, 20, 0},   {7, 1, 1, 0, 2, 100, 20, 0},
      // No such tree.
      {5, 1, 1, 2, 3, 100, 20, 0},    {5, 1, 1, -1, 3, 100, 20, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(tuning_tree_lookup_for(r.cpu, r.threads, r.kind, r.tree, r.param, r.m, r.n), r.want)
        << "cpu " << r.cpu << " kind " << r.kind << " tree " << r.tree << " param " << r.param
        << " m " << r.m << " n " << r.n;
  // The running processor's walk and the by-address form agree.
  const int64_t kind = 1, tree = 1, param = 3, m = 100, n = 20;
  EXPECT_EQ(geqr_tuning_lookup(&kind, &tree, &param, &m, &n),
            tuning_tree_lookup_for(cpu_type_get(), thread_count_get(), 1, 1, 3, 100, 20));
}

}  // namespace

}  // namespace test_tune_tree
