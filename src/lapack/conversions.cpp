// fortran_str_concat: joins two option strings into a fixed-length option
//   argument, cut off or blank-filled as a Fortran assignment would.
// lwork_to_float, lwork_to_double: the value a workspace query stores in
//   WORK(1), rounded up so that truncating it back never gives less than the
//   size asked for (up to the largest value below 2^63).
// partition_range: the offset and size of one part of a count split evenly.
//
// Arguments: the lengths of fortran_str_concat are 32-bit values passed
// directly and must not be negative; everything else by address, 64-bit.
// INFO: none; no argument is tested.
#include <cstring>

#include "lapack/lapack.h"

namespace qvn {

int32_t fortran_str_concat(char* dst, const char* s1, const char* s2, int32_t len, int32_t l1,
                           int32_t l2) {
  const int32_t first = l1 < len ? l1 : len;
  std::memmove(dst, s1, static_cast<size_t>(first));
  const int32_t total = l1 + l2 < len ? l1 + l2 : len;
  if (l1 < total) std::memmove(dst + l1, s2, static_cast<size_t>(total - l1));
  if (l1 + l2 < len) std::memset(dst + l1 + l2, ' ', static_cast<size_t>(len - (l1 + l2)));
  return len;
}

namespace {

// The conversion is nudged upward by growing steps until the rounded value
// covers n; cap is the largest value of T below 2^63.
template <class T>
T lwork_round_up(int64_t n, T cap) {
  T f = static_cast<T>(n);
  if (f > cap) return cap;
  int64_t t = static_cast<int64_t>(f);
  if (t >= n) return f;
  int64_t d = n - t;
  int64_t x = n;
  do {
    x += d;
    f = static_cast<T>(x);
    if (f > cap) return cap;
    t = static_cast<int64_t>(f);
    d = 2 * (x - t);
  } while (t < n);
  return f;
}

}  // namespace

float lwork_to_float(const int64_t* n) { return lwork_round_up<float>(*n, 9223371487098961920.0f); }

double lwork_to_double(const int64_t* n) {
  return lwork_round_up<double>(*n, 9223372036854774784.0);
}

int64_t partition_range(const int64_t* p, const int64_t* nparts, const int64_t* nitems,
                        int64_t* count) {
  const int64_t part = *p;
  const int64_t parts = *nparts;
  if (parts <= 1) {
    *count = part == 0 ? *nitems : 0;
    return 0;
  }
  if (part < 0 || part >= parts) {
    *count = 0;
    return 0;
  }
  const int64_t q = *nitems / parts;
  const int64_t r = *nitems % parts;
  *count = part < r ? q + 1 : q;
  return part * q + (part < r ? part : r);
}

}  // namespace qvn
