// What the matrix norms share: the norm letter, the NaN-carrying maximum and
// the dispatch slot of a family of per-target variants.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "runtime/core.h"
#include "runtime/dispatch.h"

namespace qvn {
namespace norm {
// Internal linkage: per-target files include these too, and no symbol may
// be shared between objects built for different instruction sets.
namespace {

enum kind : int32_t { k_none, k_max, k_one, k_inf, k_frob };

// General matrices: M, then O or the digit 1, then I, then F or E.
inline kind general_kind(const char* norm) {
  if (LSAME(norm, "M")) return k_max;
  if (LSAME(norm, "O") || norm[0] == '1') return k_one;
  if (LSAME(norm, "I")) return k_inf;
  if (LSAME(norm, "F") || LSAME(norm, "E")) return k_frob;
  return k_none;
}

// Symmetric matrices: the one- and infinity norms are one path.
inline kind symmetric_kind(const char* norm) {
  if (LSAME(norm, "M")) return k_max;
  if (LSAME(norm, "I") || LSAME(norm, "O") || norm[0] == '1') return k_one;
  if (LSAME(norm, "F") || LSAME(norm, "E")) return k_frob;
  return k_none;
}

template <class T>
inline bool is_nan(T x) {
  return x != x;
}

// |x| by clearing the sign bit: exact, and a NaN stays a NaN.
inline float absv(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u &= 0x7FFFFFFFu;
  std::memcpy(&x, &u, 4);
  return x;
}
inline double absv(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  u &= 0x7FFFFFFFFFFFFFFFull;
  std::memcpy(&x, &u, 8);
  return x;
}

// Largest-value scans take a NaN when they meet one and keep it until a
// later NaN replaces it.
template <class T>
inline T take_larger_or_nan(T value, T c) {
  return (c > value || is_nan(c)) ? c : value;
}

}  // namespace
}  // namespace norm
}  // namespace qvn
