// The recursion plan of the avx and mc3 CTRMM variants: how it is filled
// and where a recursion starts. The plan record, the signatures of the
// recursions, their leaf switches and the small kernels, and the member
// declarations of both targets are in ctrmm.h.
#pragma once

#include <cstdint>

#include "blas3/c/ctrmm.h"

// The recursions' parameter list under its earlier name.
#define QVN_CTRMM_REC_PARAMS QVN_CTRMM_REC_ARGS

namespace qvn {

// Fills the plan for one side: side left cuts the triangle at 256, 32 and 8
// rows with chunks of 1000 columns, side right at 256, 32 and 8 columns with
// all rows at once. The update form follows the op so that every depth adds
// a block's unchanged values into the finished part before the block is
// multiplied. The deepest level is 2.
void ctrmm_plan_fill(ctrmm_recursion_plan* plan, bool side_left, bool op_n);

// The level a recursion starts at for a triangle of the given order: side
// left the first level whose row block is at most m (0 when none is),
// side right the first whose column block is below n (0 when none is).
uint64_t ctrmm_plan_start_level(const ctrmm_recursion_plan* plan, bool side_left, int64_t order);

}  // namespace qvn
