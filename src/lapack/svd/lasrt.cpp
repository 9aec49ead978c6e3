// DLASRT, SLASRT: sort a vector into increasing ("I") or decreasing ("D")
// order, by quicksort with median-of-three pivots down to runs of at most
// 21 elements, which insertion sort finishes.
//
// Arguments (by address): ID, N, D (N entries, sorted in place), INFO; then
// the hidden length of ID.
// INFO: 0, -1 (ID not "I" or "D"), -2 (N < 0); reported once through
// XERBLA.
//
// The pending runs live on an explicit stack with the smaller part on top,
// so its depth stays below log2(N); the stack is sized for any N that fits
// in memory.
#include <cstdint>

#include "entry/diag.h"
#include "lapack/svd/svd.h"
#include "runtime/core.h"

namespace qvn {
namespace {

constexpr int64_t k_select = 20;

template <class T, bool Decreasing>
inline bool before(T a, T b) {
  return Decreasing ? a > b : a < b;
}

template <class T, bool Dec>
void sort_runs(int64_t n, T* d0) {
  auto D = [d0](int64_t k) -> T& { return d0[k - 1]; };
  int64_t stack[2][64];
  int top = 0;
  stack[0][0] = 1;
  stack[1][0] = n;
  while (top >= 0) {
    const int64_t start = stack[0][top];
    const int64_t endd = stack[1][top];
    --top;
    if (endd - start <= k_select && endd - start > 0) {
      for (int64_t i = start + 1; i <= endd; ++i)
        for (int64_t j = i; j > start; --j) {
          if (!before<T, Dec>(D(j), D(j - 1))) break;
          const T t = D(j);
          D(j) = D(j - 1);
          D(j - 1) = t;
        }
    } else if (endd - start > k_select) {
      const T d1 = D(start), d2 = D(endd), d3 = D((start + endd) / 2);
      T pivot;
      if (d1 < d2)
        pivot = d3 < d1 ? d1 : (d3 < d2 ? d3 : d2);
      else
        pivot = d3 < d2 ? d2 : (d3 < d1 ? d3 : d1);
      int64_t i = start - 1, j = endd + 1;
      for (;;) {
        do --j;
        while (before<T, !Dec>(D(j), pivot));
        do ++i;
        while (before<T, Dec>(D(i), pivot));
        if (i >= j) break;
        const T t = D(i);
        D(i) = D(j);
        D(j) = t;
      }
      if (j - start > endd - j - 1) {
        ++top;
        stack[0][top] = start;
        stack[1][top] = j;
        ++top;
        stack[0][top] = j + 1;
        stack[1][top] = endd;
      } else {
        ++top;
        stack[0][top] = j + 1;
        stack[1][top] = endd;
        ++top;
        stack[0][top] = start;
        stack[1][top] = j;
      }
    }
  }
}

template <class T>
void lasrt(const char* name, const char* id, const int64_t* n, T* d, int64_t* info) {
  *info = 0;
  int dir = -1;
  if (LSAME(id, "D"))
    dir = 0;
  else if (LSAME(id, "I"))
    dir = 1;
  if (dir == -1)
    *info = -1;
  else if (*n < 0)
    *info = -2;
  if (*info != 0) {
    const int64_t pos = -*info;
    XERBLA(name, &pos, 6);
    return;
  }
  if (*n <= 1) return;
  if (dir == 0)
    sort_runs<T, true>(*n, d);
  else
    sort_runs<T, false>(*n, d);
}

}  // namespace

void DLASRT(const char* id, const int64_t* n, double* d, int64_t* info, int64_t) {
  lasrt("DLASRT", id, n, d, info);
}
void SLASRT(const char* id, const int64_t* n, float* d, int64_t* info, int64_t) {
  lasrt("SLASRT", id, n, d, info);
}

}  // namespace qvn
