// getri_block_size_query: the tuning query of the inversions from LU
// factors (CGETRI, DGETRI, SGETRI).
//
// Arguments: the tuning query's list (ISPEC, NAME, OPTS, N, THREADS, N3, N4
// by address, then the two string lengths). ISPEC is read as a 32-bit value,
// NAME by its first letter; OPTS, N3, N4 and the lengths are not read.
// Result: ISPEC 1 the block size (64 below order 1000 or on the def target,
// otherwise by order and thread count), 2 the smallest block worth blocking
// (2), 3 the thread count, 4 and 5 give 1, 6 the CPU-type code, anything else
// -1; a NAME not starting with S, D, C or Z gives 1 for ISPEC 1 and 2.
//
// The inversion is tuned exactly like the triangular inversion it starts
// with, so both read one table.
#include "lapack/inverse/inverse.h"
#include "lapack/lapack.h"
#include "runtime/cpu.h"

namespace qvn {

int64_t getri_block_size_for(int32_t cpu_type, int64_t ispec, char first, int64_t n,
                             int64_t threads) {
  return trtri_block_size_for(cpu_type, ispec, first, n, threads);
}

int64_t getri_block_size_query(const int64_t* ispec, const char* name, const char*,
                               const int64_t* n, const int64_t* threads, const int64_t*,
                               const int64_t*, int64_t, int64_t) {
  return getri_block_size_for(cpu_type_get(), *ispec, name[0], *n, *threads);
}

}  // namespace qvn
