// The reference LAPACK's scalar SVD helpers (rotation generators, 2x2
// decompositions, scaling, the dqds routines and the sort), looked up in the
// reference build that lapack_reference.h opens, for side-by-side checks.
// Integers are the reference build's 32-bit ones; LOGICAL is a 32-bit int.
#pragma once

#include <cstddef>
#include <string>

#include "lapack/lapack_reference.h"

namespace qvn_test {

template <class T>
struct gen_ref {
  using lartg_fn = void (*)(const T*, const T*, T*, T*, T*);
  using lasv2_fn = void (*)(const T*, const T*, const T*, T*, T*, T*, T*, T*, T*);
  using las2_fn = void (*)(const T*, const T*, const T*, T*, T*);
  using lascl_fn = void (*)(const char*, const int*, const int*, const T*, const T*, const int*,
                            const int*, T*, const int*, int*, size_t);
  using lasq1_fn = void (*)(const int*, T*, T*, T*, int*);
  using lasq2_fn = void (*)(const int*, T*, int*);
  using lasrt_fn = void (*)(const char*, const int*, T*, int*, size_t);
  using lasq3_fn = void (*)(const int*, int*, T*, int*, T*, T*, T*, T*, int*, int*, int*,
                            const int*, int*, T*, T*, T*, T*, T*, T*, T*);
  using lasq4_fn = void (*)(const int*, const int*, const T*, const int*, const int*, const T*,
                            const T*, const T*, const T*, const T*, const T*, T*, int*, T*);
  using lasq5_fn = void (*)(const int*, const int*, T*, const int*, T*, const T*, T*, T*, T*,
                            T*, T*, T*, const int*, const T*);
  using lasq6_fn = void (*)(const int*, const int*, T*, const int*, T*, T*, T*, T*, T*, T*);
  lartg_fn lartg = nullptr;
  lasv2_fn lasv2 = nullptr;
  las2_fn las2 = nullptr;
  lascl_fn lascl = nullptr;
  lasq1_fn lasq1 = nullptr;
  lasq2_fn lasq2 = nullptr;
  lasrt_fn lasrt = nullptr;
  lasq3_fn lasq3 = nullptr;
  lasq4_fn lasq4 = nullptr;
  lasq5_fn lasq5 = nullptr;
  lasq6_fn lasq6 = nullptr;
  bool ok = false;
  std::string why;
};

// The double (T = double) or single (T = float) members.
template <class T>
const gen_ref<T>& gen_ref_get() {
  static const gen_ref<T> lib = [] {
    gen_ref<T> r{};
    using R = gen_ref<T>;
    ref_lookup look;
    const std::string p = sizeof(T) == 8 ? "d" : "s";
    r.lartg = look.fn<typename R::lartg_fn>(p + "lartg_");
    r.lasv2 = look.fn<typename R::lasv2_fn>(p + "lasv2_");
    r.las2 = look.fn<typename R::las2_fn>(p + "las2_");
    r.lascl = look.fn<typename R::lascl_fn>(p + "lascl_");
    r.lasq1 = look.fn<typename R::lasq1_fn>(p + "lasq1_");
    r.lasq2 = look.fn<typename R::lasq2_fn>(p + "lasq2_");
    r.lasrt = look.fn<typename R::lasrt_fn>(p + "lasrt_");
    r.lasq3 = look.fn<typename R::lasq3_fn>(p + "lasq3_");
    r.lasq4 = look.fn<typename R::lasq4_fn>(p + "lasq4_");
    r.lasq5 = look.fn<typename R::lasq5_fn>(p + "lasq5_");
    r.lasq6 = look.fn<typename R::lasq6_fn>(p + "lasq6_");
    r.ok = look.ok();
    r.why = look.why();
    return r;
  }();
  return lib;
}

}  // namespace qvn_test
