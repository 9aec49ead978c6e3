// Shared pieces of the TRMV tests: the real members of every target with
// their reference forms, problem placement and value generation.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/trmv/trmv.h"
#include "blas2/trmv/trmv_ref.h"
#include "support/targets.h"

namespace trmv_test {

using qvn_test::target;
using qvn::ref::trmv_form;

template <class T>
using kernel_fn = void (*)(const char*, const char*, const char*, const int64_t*, const T*, const int64_t*,
                           T*, const int64_t*, int64_t, int64_t, int64_t);

template <class T>
struct member {
  const char* name;
  target t;
  kernel_fn<T> fn;
  trmv_form form;
};

inline const std::vector<member<float>>& single_kernels() {
  static const std::vector<member<float>> v = {
      {"strmv_unblocked_avx512", target::avx512, qvn::avx512::strmv_unblocked_avx512, trmv_form::avx512},
      {"strmv_unblocked_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::strmv_unblocked_avx512_tkr,
       trmv_form::avx512_tkr},
      {"strmv_unblocked_avx2", target::avx2, qvn::avx2::strmv_unblocked_avx2, trmv_form::avx2},
      {"strmv_unblocked_avx", target::avx, qvn::avx::strmv_unblocked_avx, trmv_form::avx},
      {"strmv_unblocked_mc3", target::mc3, qvn::mc3::strmv_unblocked_mc3, trmv_form::mc3},
      {"strmv_unblocked_cbwr", target::cbwr, qvn::cbwr::strmv_unblocked_cbwr, trmv_form::cbwr},
      {"strmv_unblocked_mc", target::mc, qvn::mc::strmv_unblocked_mc, trmv_form::mc},
      {"strmv_unblocked_def", target::def, qvn::def::strmv_unblocked_def, trmv_form::def},
  };
  return v;
}

// The avx2 and avx members here run with the reproducibility mode OFF (the
// test process does not set it); their reproducible paths are members of
// their own.
inline const std::vector<member<double>>& double_kernels() {
  static const std::vector<member<double>> v = {
      {"dtrmv_unblocked_avx512", target::avx512, qvn::avx512::dtrmv_unblocked_avx512, trmv_form::avx512},
      {"dtrmv_unblocked_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dtrmv_unblocked_avx512_tkr,
       trmv_form::avx512_tkr},
      {"dtrmv_unblocked_avx2", target::avx2, qvn::avx2::dtrmv_unblocked_avx2, trmv_form::avx2},
      {"dtrmv_unblocked_avx", target::avx, qvn::avx::dtrmv_unblocked_avx, trmv_form::avx},
      {"dtrmv_unblocked_mc3", target::mc3, qvn::mc3::dtrmv_unblocked_mc3, trmv_form::mc3},
      {"dtrmv_unblocked_cbwr", target::cbwr, qvn::cbwr::dtrmv_unblocked_cbwr, trmv_form::cbwr},
      {"dtrmv_unblocked_mc", target::mc, qvn::mc::dtrmv_unblocked_mc, trmv_form::mc},
      {"dtrmv_unblocked_def", target::def, qvn::def::dtrmv_unblocked_def, trmv_form::def},
      {"dtrmv_unblocked_cbwr_path_avx2", target::avx2, qvn::avx2::dtrmv_unblocked_cbwr_path_avx2,
       trmv_form::cbwr_path_avx2},
      {"dtrmv_unblocked_cbwr_path_avx", target::avx, qvn::avx::dtrmv_unblocked_cbwr_path_avx,
       trmv_form::cbwr_path_avx},
  };
  return v;
}

inline void reference(trmv_form f, char u, char t, char d, int64_t n, const float* a, int64_t lda, float* x,
                      int64_t inc) {
  qvn::ref::strmv_unblocked(f, u, t, d, n, a, lda, x, inc);
}
inline void reference(trmv_form f, char u, char t, char d, int64_t n, const double* a, int64_t lda,
                      double* x, int64_t inc) {
  qvn::ref::dtrmv_unblocked(f, u, t, d, n, a, lda, x, inc);
}

// Values spread over binades with both signs, so that sums taken in another
// order round differently.
template <class T>
std::vector<T> values(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(1.0, 2.0);
  std::uniform_int_distribution<int> e(-6, 6), s(0, 1);
  std::vector<T> v(count);
  for (T& t : v) t = static_cast<T>(std::ldexp(u(rng), e(rng)) * (s(rng) ? -1 : 1));
  return v;
}

// A copy of v placed `bytes` past a 64-byte boundary of store (any byte
// offset: the kernels take element arrays at any address).
template <class T>
T* place(std::vector<unsigned char>& store, const std::vector<T>& v, size_t bytes) {
  store.assign(v.size() * sizeof(T) + 128, 0);
  const uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
  unsigned char* p = reinterpret_cast<unsigned char*>((base + 63) & ~uintptr_t(63)) + bytes;
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(T));
  return reinterpret_cast<T*>(p);
}

template <class T>
std::vector<T> read(const T* p, size_t count) {
  std::vector<T> v(count);
  if (count) std::memcpy(v.data(), p, count * sizeof(T));
  return v;
}

inline int64_t span(int64_t n, int64_t inc) { return n <= 0 ? 1 : 1 + (n - 1) * (inc < 0 ? -inc : inc); }

template <class T>
bool same_bits(const std::vector<T>& u, const std::vector<T>& v, size_t* at) {
  for (size_t i = 0; i < u.size(); ++i)
    if (std::memcmp(&u[i], &v[i], sizeof(T)) != 0) {
      *at = i;
      return false;
    }
  return true;
}

}  // namespace trmv_test
