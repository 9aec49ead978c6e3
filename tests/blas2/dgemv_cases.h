// The eight DGEMV variants with their reference programs, and the buffers
// the DGEMV tests place their operands in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <vector>

#include "blas2/dgemv.h"
#include "blas2/gemv/gemv_ref.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace dgemv_test {

using fn = qvn::ref::gemv_fn<double>;

struct variant {
  const char* name;
  qvn_test::target isa;
  fn run;
  fn ref;
  int64_t width;  // rows of one vector of its plain kernel
};
inline void PrintTo(const variant& v, std::ostream* os) { *os << v.name; }

inline const variant variants[] = {
    {"avx512", qvn_test::target::avx512, qvn::avx512::dgemv_avx512, qvn::ref::dgemv_avx512, 8},
    {"avx512_tkr", qvn_test::target::avx512_tkr, qvn::avx512_tkr::dgemv_avx512_tkr,
     qvn::ref::dgemv_avx512_tkr, 8},
    {"avx2", qvn_test::target::avx2, qvn::avx2::dgemv_avx2, qvn::ref::dgemv_avx2, 4},
    {"avx", qvn_test::target::avx, qvn::avx::dgemv_avx, qvn::ref::dgemv_avx, 2},
    {"mc3", qvn_test::target::mc3, qvn::mc3::dgemv_mc3, qvn::ref::dgemv_mc3, 2},
    {"mc", qvn_test::target::mc, qvn::mc::dgemv_mc, qvn::ref::dgemv_mc, 2},
    {"def", qvn_test::target::def, qvn::def::dgemv_def, qvn::ref::dgemv_def, 2},
    {"cbwr", qvn_test::target::cbwr, qvn::cbwr::dgemv_cbwr, qvn::ref::dgemv_cbwr, 2},
};

inline std::string variant_name(const testing::TestParamInfo<variant>& i) { return i.param.name; }

// Values whose sums round differently in different orders: mantissas of
// full width, exponents spread over a few binades, both signs.
inline void fill(std::vector<double>& v, uint32_t seed) {
  qvn_test::fill_wide(v.data(), static_cast<int64_t>(v.size()), seed, -4, 4);
}

// 64-byte aligned storage with the first element `shift` doubles in.
using buf = qvn_test::aligned_doubles;

// Pages with no access around a data region: `data` ends at the guard page
// after it (at_end) or starts right after the guard page before it.
using guarded = qvn_test::guarded_array<double>;

// One call with the arguments by value.
inline void call(fn f, char tr, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                 const double* x, int64_t incx, double beta, double* y, int64_t incy) {
  const char t[2] = {tr, 0};
  f(t, &m, &n, &alpha, a, &lda, x, &incx, &beta, y, &incy);
}

// Stored length of a strided vector of len logical elements.
inline int64_t span(int64_t len, int64_t inc) { return inc == 0 ? 1 : (len - 1) * (inc < 0 ? -inc : inc) + 1; }

using qvn_test::same_bits;

}  // namespace dgemv_test
