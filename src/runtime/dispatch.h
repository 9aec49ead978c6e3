// Dispatchers: the single entry through which the library calls a routine
// that exists as one variant per CPU target.
//
// How to add a dispatched family `foo` (variants foo_avx512 ... foo_def and,
// for most families, the reproducible foo_cbwr, all with one signature):
//
//  1. Each variant lives in the per-target namespace its file opens with
//     QVN_TARGET_NS_BEGIN: foo_avx2 is qvn::avx2::foo_avx2, foo_cbwr is
//     qvn::cbwr::foo_cbwr, foo_def is qvn::def::foo_def. Declare the built
//     ones in the family's module header.
//  2. Add the family's line to runtime/dispatch_table.h, saying which
//     targets have their own variant built so far. An unbuilt target's slot
//     takes foo_def; the unbuilt names are never referenced, so they need
//     not exist.
//  3. In one baseline (non-target) source file of the module:
//
//       #include "runtime/dispatch.h"
//       namespace qvn {
//       QVN_DISPATCHER(foo, float,
//                      (const int64_t* n, const float* x, const int64_t* incx),
//                      (n, x, incx))
//       }
//
//     This defines the slot qvn::foo_slot and float qvn::foo_dispatch(...),
//     which passes every argument through and returns the variant's result.
//     Declare foo_dispatch in the module header for its callers.
//  4. Forwarders in front of a dispatcher (name foo_call), when the family
//     has them:
//
//       QVN_DISPATCH_FORWARDER(dcopy, *n > 0, (params...), (args...))
//
//     calls dcopy_dispatch(args...) only when the guard holds (use `true`
//     for an unconditional forwarder); the argument list may add fixed
//     values, e.g. the GEMV forwarders pass a trans length of 1.
//
// Selection, once per dispatcher and process: CPU-type code 7 avx512,
// 6 avx512_tkr, 5 avx2, 4 avx, 3 mc3; 2 mc and 0 def when the
// reproducibility mode is OFF, the family's cbwr variant otherwise; families
// without a reproducible variant take mc/def and never read the mode. Code 1
// or anything else prints "CPU %d is not supported." and ends the process
// with exit code 1, leaving the slot empty. Racing first calls all store the
// same pointer; later calls are one load, one test and an indirect call.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/dispatch_table.h"

namespace qvn {

// Targets in the order of a family's variant array.
enum dispatch_target : int32_t {
  dt_avx512,
  dt_avx512_tkr,
  dt_avx2,
  dt_avx,
  dt_mc3,
  dt_mc,
  dt_def,
  dt_cbwr,
  dt_count,
};

// The target for a CPU-type code. mode_get is the reproducibility-mode
// reader; it is called only for codes 0 and 2 and only when the family has a
// reproducible variant. Returns -1 for an unsupported code.
int32_t dispatch_target_select(int32_t cpu_code, bool has_cbwr, int32_t (*mode_get)(int32_t));

// The target for this process (cpu_type_get, cbwr_mode_get); an unsupported
// code prints its message and ends the process.
int32_t dispatch_target_choose(bool has_cbwr);

// Chooses the slot's variant and stores it (a plain store, no lock: racing
// first calls store the same pointer). A family's variant array holds null
// at dt_cbwr when it has no reproducible variant.
template <class Fn>
inline Fn dispatch_fill(std::atomic<Fn>* slot, const Fn (&variants)[dt_count]) {
  const Fn f = variants[dispatch_target_choose(variants[dt_cbwr] != nullptr)];
  slot->store(f, std::memory_order_release);
  return f;
}

// The slot's variant, chosen and stored on the first call: for the kernel
// families kept in their own tables of function pointers (every target
// built, no reproducible variant when variants[dt_cbwr] is null).
template <class Fn>
inline Fn* dispatch_get(std::atomic<Fn*>* slot, Fn* const (&variants)[dt_count]) {
  Fn* f = slot->load(std::memory_order_acquire);
  if (__builtin_expect(f == nullptr, 0)) f = dispatch_fill(slot, variants);
  return f;
}

}  // namespace qvn

// ---- variant arrays from the build table ------------------------------------
#define QVN_DT_EXPAND(x) x
#define QVN_DT_UNPAREN(...) __VA_ARGS__
#define QVN_DT_ROW_(name, ...) QVN_DT_EXPAND(QVN_DT_ROW(name, __VA_ARGS__))
// The column parameters are named c_* so that they never capture the
// target names passed literally below.
#define QVN_DT_ROW(name, c_a512, c_tkr, c_a2, c_av, c_m3, c_mc, c_cb)                              \
  {                                                                                               \
    QVN_DT_PICK_##c_a512(name, avx512), QVN_DT_PICK_##c_tkr(name, avx512_tkr),                    \
        QVN_DT_PICK_##c_a2(name, avx2), QVN_DT_PICK_##c_av(name, avx), QVN_DT_PICK_##c_m3(name, mc3), \
        QVN_DT_PICK_##c_mc(name, mc), &::qvn::def::name##_def, QVN_DT_CBWR_##c_cb(name)           \
  }
#define QVN_DT_PICK_1(name, t) &::qvn::t::name##_##t
#define QVN_DT_PICK_0(name, t) &::qvn::def::name##_def
#define QVN_DT_CBWR_1(name) &::qvn::cbwr::name##_cbwr
#define QVN_DT_CBWR_0(name) &::qvn::def::name##_def
#define QVN_DT_CBWR_N(name) nullptr
#define QVN_DT_ROW_OF(name, row) QVN_DT_ROW_(name, QVN_DT_UNPAREN row)

// The variant array of family `name` as its line in the build table says.
#define QVN_DISPATCH_VARIANTS(name) QVN_DT_ROW_OF(name, QVN_DISPATCH_BUILT_##name)

// Defines qvn::name##_slot and qvn::name##_dispatch (inside namespace qvn).
// The slot's pointer type is name##_slot_fn: module headers keep the plain
// name##_fn for their member signatures.
// Both paths end in a tail call: the first call goes through a cold helper
// that fills the slot, so the common path keeps no frame of its own.
#define QVN_DISPATCHER(name, ret, params, args)                                                      \
  using name##_slot_fn = decltype(&::qvn::def::name##_def);                                          \
  std::atomic<name##_slot_fn> name##_slot{nullptr};                                                  \
  constexpr name##_slot_fn name##_variants[::qvn::dt_count] = QVN_DISPATCH_VARIANTS(name);           \
  [[gnu::noinline, gnu::cold]] static ret name##_dispatch_first params {                            \
    return ::qvn::dispatch_fill(&name##_slot, name##_variants) args;                                 \
  }                                                                                                  \
  ret name##_dispatch params {                                                                       \
    const name##_slot_fn f = name##_slot.load(std::memory_order_acquire);                            \
    if (__builtin_expect(f == nullptr, 0)) return name##_dispatch_first args;                        \
    return f args;                                                                                   \
  }

// Defines name##_call, which calls name##_dispatch only when guard holds.
#define QVN_DISPATCH_FORWARDER(name, guard, params, args) \
  void name##_call params {                               \
    if (guard) name##_dispatch args;                      \
  }
