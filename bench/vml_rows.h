// The vector-math rows of the benchmark: vsMul, r[i] = a[i] * b[i], at a
// vector length, with r a separate array or r == a (in place). No peer BLAS
// has such an entry, so the peer of each row is a plain element-wise loop that
// this program compiles for the instruction sets of the row's CPU-type code:
// a compiled loop, not a library. Rates are in 10^9 elements per second.
#pragma once

#include <string>
#include <vector>

#include "bench.h"

namespace qvn_bench {

const std::vector<routine>& vml_routines();
bool is_vml_routine(const routine* r);

// A vsmul shape is the length in m and in_place; the word is "N" or
// "N:inplace" (of a GEMM-style "MxNxK" the first number is the length).
bool parse_vml_shape(const std::string& text, shape* s);
std::string vml_shape_text(const shape& s);

// Shapes the vsmul rows take when no --shapes is given.
extern const std::vector<std::string> k_vml_shapes, k_vml_quick_shapes;

// vsMul chooses its kernel by a column of its own, not by the CPU-type code
// (on a processor of another vendor it always runs the generic kernel), so
// each row forces the column (QVN_VML_CPU_COLUMN) whose kernel is the code's
// target: -1 for a code without one.
int vml_column_of_code(int code);

// The instruction-set class of the loop beside a code ("sse2", "ssse3",
// "sse4.2", "avx", "avx2", "avx512", "avx512_tkr"; null for none), and the
// loop compiled for a class (null for an unknown name). The loop has vsMul's
// prototype.
const char* vml_loop_class_of_code(int code);
void* vml_loop_of_class(const std::string& cls);

// "ok", or how many elements differ. The outcome of a vsmul row carries
// 10^9 elements per second in its rate fields and counts of differing
// elements in its check fields: ours against the exact product (ours_ref),
// the loop against it (peer_ref) and ours against the loop (agree).
std::string vml_check_text(const outcome& o, bool* bad);

}  // namespace qvn_bench
