// Shared pieces of the classic DGEMM tests: operand buffers at chosen
// offsets, values that round differently in different orders, guard pages,
// and bitwise comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/d/classic.h"
#include "blas3/d/classic_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace classic_test {

using gemm_fn = qvn::gemm_sig<double>*;

// Full-width mantissas over a few binades, both signs: sums of these round
// differently as soon as the order of additions changes.
inline void fill(double* v, int64_t len, uint32_t seed) { qvn_test::fill_wide(v, len, seed); }

// Storage whose first element lies `shift` doubles past a 64-byte boundary.
using buf = qvn_test::aligned_doubles;

// Data placed right before (at_end) or right after a page with no access.
using guarded = qvn_test::guarded_array<double>;

using qvn_test::first_diff;
using qvn_test::same_bits;

// Stored sizes of op(A) (m by k) and op(B) (k by n) with their leading
// dimensions, plus a few spare rows so that ld exceeds the minimum.
struct shape {
  const char* ta;
  const char* tb;
  int64_t m, n, k;
  bool an() const { return (*ta & ~0x20) == 'N'; }
  bool bn() const { return (*tb & ~0x20) == 'N'; }
  int64_t lda() const { return (an() ? m : k) + 3; }
  int64_t ldb() const { return (bn() ? k : n) + 1; }
  int64_t ldc() const { return m + 2; }
  int64_t a_len() const { return lda() * (an() ? k : m); }
  int64_t b_len() const { return ldb() * (bn() ? n : k); }
  int64_t c_len() const { return ldc() * n; }
};

}  // namespace classic_test
