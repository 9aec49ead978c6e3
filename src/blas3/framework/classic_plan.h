// The plan records of the classic blocked drivers (classic_driver.h) that
// every precision shares: the blocks of one call and where the def-target
// drivers hand a call over to an AMD processor's own driver.
#pragma once

#include <cstdint>

namespace qvn {

// Block sizes and the work-buffer request of one call, as each precision's
// plan chooses them (the field comments give the double-precision rule).
struct classic_blocks {
  int64_t kb;      // K block length: 128, or for 128 < k <= 256 half of k down to a multiple of 4
  int64_t mb;      // rows of one packed A block (taller for short K and large m + n)
  int64_t nb;      // columns of one packed B panel: min(n, 4992)
  int64_t m_main;  // rows for the packed kernel: m down to even
  int64_t n_main;  // columns for the packed kernel: n down to a multiple of 4
  int64_t bytes;   // the work-buffer request
};

// Where the def-target drivers hand the whole call over on AMD processors:
// 0 nowhere, 1 the family-10h driver, 2 the FMA4 driver. Only CPU-type code
// 0 asks, and both processor answers are no unless the reproducibility mode
// is OFF or AUTO.
enum : int32_t { classic_route_own = 0, classic_route_fam10h = 1, classic_route_fma4 = 2 };
int32_t classic_amd_route();

}  // namespace qvn
