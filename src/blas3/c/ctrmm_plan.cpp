// The recursion plan of the avx and mc3 CTRMM variants.
#include "blas3/c/ctrmm_plan.h"

namespace qvn {

void ctrmm_plan_fill(ctrmm_recursion_plan* plan, bool side_left, bool op_n) {
  static const int64_t order[3] = {256, 32, 8};
  // The form that adds a block's unchanged values into the finished part
  // first: on the left that reads A's column panel for op N, on the right
  // its row panel.
  const uint64_t form = side_left ? (op_n ? 0u : 1u) : (op_n ? 1u : 0u);
  for (int i = 0; i < 3; ++i) {
    plan->levels[i].row_block = side_left ? order[i] : -1;
    plan->levels[i].col_block = side_left ? 1000 : order[i];
    plan->levels[i].update_form = form;
  }
  plan->last_level = 2;
}

uint64_t ctrmm_plan_start_level(const ctrmm_recursion_plan* plan, bool side_left, int64_t order) {
  for (uint64_t i = 0; i < 3; ++i) {
    if (side_left ? order >= plan->levels[i].row_block : order > plan->levels[i].col_block)
      return i;
  }
  return 0;
}

}  // namespace qvn
