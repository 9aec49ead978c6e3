// The reference LAPACK's scalar SVD helpers (rotation generators, 2x2
// decompositions, scaling, the dqds routines and the sort), looked up in the
// reference build that lapack_reference.h opens, for side-by-side checks.
// Integers are the reference build's 32-bit ones; LOGICAL is a 32-bit int.
#pragma once

#include <dlfcn.h>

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
    const ref_lapack& base = ref_lapack_get();
    if (!base.ok) {
      r.why = base.why;
      return r;
    }
    // Already loaded by ref_lapack_get (with its binding rules): this only
    // takes another reference to the same object.
    void* h = dlopen(k_ref_lapack_path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!h) {
      r.why = std::string("reference LAPACK not open: ") + dlerror();
      return r;
    }
    const char p = sizeof(T) == 8 ? 'd' : 's';
    bool all = true;
    auto get = [&](const char* stem) {
      const std::string name = std::string(1, p) + stem;
      void* f = dlsym(h, name.c_str());
      if (!f) {
        all = false;
        r.why += " " + name;
      }
      return f;
    };
    r.lartg = reinterpret_cast<typename gen_ref<T>::lartg_fn>(get("lartg_"));
    r.lasv2 = reinterpret_cast<typename gen_ref<T>::lasv2_fn>(get("lasv2_"));
    r.las2 = reinterpret_cast<typename gen_ref<T>::las2_fn>(get("las2_"));
    r.lascl = reinterpret_cast<typename gen_ref<T>::lascl_fn>(get("lascl_"));
    r.lasq1 = reinterpret_cast<typename gen_ref<T>::lasq1_fn>(get("lasq1_"));
    r.lasq2 = reinterpret_cast<typename gen_ref<T>::lasq2_fn>(get("lasq2_"));
    r.lasrt = reinterpret_cast<typename gen_ref<T>::lasrt_fn>(get("lasrt_"));
    r.lasq3 = reinterpret_cast<typename gen_ref<T>::lasq3_fn>(get("lasq3_"));
    r.lasq4 = reinterpret_cast<typename gen_ref<T>::lasq4_fn>(get("lasq4_"));
    r.lasq5 = reinterpret_cast<typename gen_ref<T>::lasq5_fn>(get("lasq5_"));
    r.lasq6 = reinterpret_cast<typename gen_ref<T>::lasq6_fn>(get("lasq6_"));
    if (!all) {
      r.why = "reference LAPACK lacks:" + r.why;
      return r;
    }
    r.ok = true;
    return r;
  }();
  return lib;
}

}  // namespace qvn_test
