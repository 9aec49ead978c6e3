// The LAPACK rows of the benchmark: LU factorisation (dgetrf, sgetrf,
// cgetrf) and the linear-system drivers (sgesv, cgesv, and sposv, cposv,
// whose time is mostly the Cholesky factorisation), each at N x N with one
// right-hand side; the singular value decompositions dgesvd_n, sgesvd_n
// (values only) and dgesvd_v, sgesvd_v (all vectors) at N x N; the complex
// eigensolver cgeev_n (values only) and cgeev_v (both sets of vectors). They are
// timed like the GEMM rows, through the exports of both libraries loaded at
// run time.
#pragma once

#include <string>
#include <vector>

#include "bench.h"

namespace qvn_bench {

const std::vector<routine>& lapack_routines();
// The routine of either list (GEMM rows first), or null.
const routine* find_any_routine(const std::string& name);
bool is_lapack_routine(const routine* r);

// Shapes the LAPACK rows take when no --shapes is given: orders 100, 500
// and 2000 (32 and 100 with --quick). A shape's first number is the order.
extern const std::vector<std::string> k_lapack_shapes, k_lapack_quick_shapes;

// The peer's kernel class for a CPU-type code, as OPENBLAS_CORETYPE names
// it: the processor class whose instruction sets the code's target uses
// (the many-core target lacks AVX-512BW/VL, so its class is Haswell's).
const char* peer_class_of_code(int code);

}  // namespace qvn_bench
