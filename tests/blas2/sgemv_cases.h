// The SGEMV members under test, with the reference program each must match
// bit for bit, and small helpers shared by the SGEMV test programs.
#pragma once


#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "blas2/sgemv.h"
#include "support/targets.h"
#include "support/guard_pages.h"

namespace sgemv_test {

using qvn_test::target;

using ref_fn = std::function<void(QVN_SGEMV_ARGS)>;

struct member {
  const char* name;
  target isa;
  qvn::sgemv_fn fn;
  ref_fn ref;
  int width;          // lanes of its widest partial block
  bool reproducible;  // result independent of addresses
};

inline void PrintTo(const member& v, std::ostream* os) { *os << v.name; }

inline ref_fn unfused_ref(int w, bool peel, bool in_place) {
  return [=](QVN_SGEMV_ARGS) {
    qvn::ref::sgemv_unfused({w, peel, in_place}, trans, m, n, alpha, a, lda, x, incx, beta, y,
                            incy);
  };
}

// Every variant and reproducible path; the test process runs with the
// reproducibility mode OFF, so sgemv_avx and sgemv_mc3 compute themselves.
inline std::vector<member> members() {
  return {
      {"avx512", target::avx512, qvn::avx512::sgemv_avx512, qvn::ref::sgemv_avx512, 16, true},
      {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::sgemv_avx512_tkr,
       qvn::ref::sgemv_avx512_tkr, 16, true},
      {"avx2", target::avx2, qvn::avx2::sgemv_avx2,
       [](QVN_SGEMV_ARGS) {
         qvn::ref::sgemv_avx2(true, trans, m, n, alpha, a, lda, x, incx, beta, y, incy);
       },
       8, true},
      {"avx", target::avx, qvn::avx::sgemv_avx, unfused_ref(8, true, false), 8, false},
      {"cbwr_path_avx", target::avx, qvn::avx::sgemv_cbwr_path_avx, unfused_ref(8, false, false), 8,
       true},
      {"mc3", target::mc3, qvn::mc3::sgemv_mc3, unfused_ref(4, true, false), 4, false},
      {"cbwr_path_mc3", target::mc3, qvn::mc3::sgemv_cbwr_path_mc3, unfused_ref(4, false, false), 4,
       true},
      {"mc", target::mc, qvn::mc::sgemv_mc, unfused_ref(4, true, true), 4, false},
      {"def", target::def, qvn::def::sgemv_def, unfused_ref(4, true, true), 4, false},
      {"cbwr", target::cbwr, qvn::cbwr::sgemv_cbwr, unfused_ref(4, false, true), 4, true},
  };
}

inline uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Values of many magnitudes and both signs, so that sums grouped differently
// round differently.
inline std::vector<float> values(size_t n, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-6, 6);
  std::vector<float> v(n);
  for (auto& f : v) f = std::ldexp(u(g), e(g));
  return v;
}

// Storage for a strided vector of len logical elements, with `shift` spare
// floats in front so that the data can start at any 4-byte offset.
inline size_t span(int64_t len, int64_t inc) {
  const int64_t s = inc < 0 ? -inc : inc;
  return len == 0 ? 0 : static_cast<size_t>((len - 1) * s + 1);
}

// Pages with no access right after the usable floats and right before
// them: the floats end at the guard after them, or (`before`) start right
// after the one before them, so any access past the end (or before the
// start) faults.
struct guarded : qvn_test::guarded_array<float> {
  guarded(size_t count, bool before) : guarded_array(count, !before) {}
  // A page no access may touch at all (one per process).
  static float* forbidden() {
    return static_cast<float*>(const_cast<void*>(qvn_test::no_access_page()));
  }
};

}  // namespace sgemv_test
