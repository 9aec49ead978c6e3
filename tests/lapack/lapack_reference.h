// An independent LAPACK to compare the exports with: Debian's reference
// build (packages liblapack3 and libblas3), opened by its own path at run
// time so that the test programs never link it.
//
// Why by path: the libblas.so.3 and liblapack.so.3 on the loader's search
// path are alternatives links that an optimised library (OpenBLAS) may own.
// The reference BLAS is opened first, so that the reference LAPACK's need of
// "libblas.so.3" is met by that already loaded object (the loader matches
// needs against loaded sonames), and both are opened with RTLD_DEEPBIND so
// that their calls among themselves never land on this library's
// same-named exports linked into the test program. The sanitizer runtime
// refuses RTLD_DEEPBIND: there the global scope is checked instead to hold
// no LAPACK or BLAS name the reference could bind to.
#pragma once

#include "support/sanitized.h"
#include <dlfcn.h>

#include <cstddef>
#include <string>

namespace qvn_test {

struct ref_lapack {
  using getrf_fn = void (*)(const int*, const int*, void*, const int*, int*, int*);
  using getri_fn = void (*)(const int*, void*, const int*, const int*, void*, const int*, int*);
  using gesv_fn = void (*)(const int*, const int*, void*, const int*, int*, void*, const int*,
                           int*);
  using posv_fn = void (*)(const char*, const int*, const int*, void*, const int*, void*,
                           const int*, int*, size_t);
  getrf_fn sgetrf, dgetrf, cgetrf, zgetrf;
  getri_fn sgetri, dgetri, cgetri, zgetri;
  gesv_fn sgesv, cgesv;
  posv_fn sposv, cposv;
  bool ok = false;
  std::string why;  // what is missing when !ok
};

inline constexpr const char* k_ref_blas_path = "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3";
inline constexpr const char* k_ref_lapack_path = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3";

// Opens the reference once per process (before any fork, so children share
// it) and keeps it open.
inline const ref_lapack& ref_lapack_get() {
  static const ref_lapack lib = [] {
    ref_lapack r{};
    // The sanitizer runtime refuses RTLD_DEEPBIND: without it the reference
    // must not find any of its names already in the process.
    const int mode = qvn_test::sanitized ? RTLD_NOW | RTLD_LOCAL : RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
    if (qvn_test::sanitized)
      for (const char* name : {"sgetrf_", "dgetrf_", "sgesv_", "sposv_", "dgemm_", "strsm_"})
        if (dlsym(RTLD_DEFAULT, name)) {
          r.why = std::string("the reference would bind ") + name + " to another library";
          return r;
        }
    void* blas = dlopen(k_ref_blas_path, mode);
    if (!blas) {
      r.why = std::string("reference BLAS not loaded (install libblas3): ") + dlerror();
      return r;
    }
    void* lapack = dlopen(k_ref_lapack_path, mode);
    if (!lapack) {
      r.why = std::string("reference LAPACK not loaded (install liblapack3): ") + dlerror();
      return r;
    }
    // The BLAS that the reference LAPACK will call must be the reference one.
    Dl_info where{};
    void* gemm = dlsym(lapack, "dgemm_");
    if (!gemm || !dladdr(gemm, &where) || !where.dli_fname ||
        std::string(where.dli_fname).find("/blas/libblas.so") == std::string::npos) {
      r.why = std::string("the reference LAPACK would call another BLAS: ") +
              (where.dli_fname ? where.dli_fname : "dgemm_ not found");
      return r;
    }
    bool all = true;
    auto get = [&](const char* name) {
      void* f = dlsym(lapack, name);
      if (!f) {
        all = false;
        r.why += std::string(" ") + name;
      }
      return f;
    };
    r.sgetrf = reinterpret_cast<ref_lapack::getrf_fn>(get("sgetrf_"));
    r.dgetrf = reinterpret_cast<ref_lapack::getrf_fn>(get("dgetrf_"));
    r.cgetrf = reinterpret_cast<ref_lapack::getrf_fn>(get("cgetrf_"));
    r.zgetrf = reinterpret_cast<ref_lapack::getrf_fn>(get("zgetrf_"));
    r.sgetri = reinterpret_cast<ref_lapack::getri_fn>(get("sgetri_"));
    r.dgetri = reinterpret_cast<ref_lapack::getri_fn>(get("dgetri_"));
    r.cgetri = reinterpret_cast<ref_lapack::getri_fn>(get("cgetri_"));
    r.zgetri = reinterpret_cast<ref_lapack::getri_fn>(get("zgetri_"));
    r.sgesv = reinterpret_cast<ref_lapack::gesv_fn>(get("sgesv_"));
    r.cgesv = reinterpret_cast<ref_lapack::gesv_fn>(get("cgesv_"));
    r.sposv = reinterpret_cast<ref_lapack::posv_fn>(get("sposv_"));
    r.cposv = reinterpret_cast<ref_lapack::posv_fn>(get("cposv_"));
    if (!all) {
      r.why = "reference LAPACK lacks:" + r.why;
      return r;
    }
    r.ok = true;
    return r;
  }();
  return lib;
}

// Typed look-ups of further routines in the reference LAPACK that
// ref_lapack_get opened, for the test headers that compare more routines
// with it. Missing names are collected: ok() says every look-up found its
// routine, why() what is missing (or why the reference is absent).
class ref_lookup {
 public:
  ref_lookup() {
    const ref_lapack& base = ref_lapack_get();
    if (!base.ok) {
      why_ = base.why;
      return;
    }
    // Already loaded by ref_lapack_get (with its binding rules): this only
    // takes another reference to the same object.
    handle_ = dlopen(k_ref_lapack_path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!handle_) why_ = std::string("reference LAPACK not open: ") + dlerror();
  }

  // The routine `name` as an F, or null.
  template <class F>
  F fn(const std::string& name) {
    if (!handle_) return nullptr;
    void* f = dlsym(handle_, name.c_str());
    if (!f) missing_ += " " + name;
    return reinterpret_cast<F>(f);
  }

  bool ok() const { return handle_ && missing_.empty(); }
  std::string why() const {
    if (!handle_) return why_;
    return missing_.empty() ? std::string() : "reference LAPACK lacks:" + missing_;
  }

 private:
  void* handle_ = nullptr;
  std::string why_, missing_;
};

}  // namespace qvn_test
