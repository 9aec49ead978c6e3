// Block sizes and work-buffer layout of the classic CGEMM drivers. Baseline
// code: both twins call it, and nothing here may depend on the instruction
// set the twins are compiled for.
#include <cstdint>

#include "blas3/c/cgemm_classic.h"

namespace qvn {

namespace {
constexpr int64_t k_kb = 64;    // K chunk: the inner kernels' full depth
constexpr int64_t k_mb = 320;   // rows of one packed A block
constexpr int64_t k_nb = 2000;  // widest packed B panel
constexpr int64_t k_b_bytes_per_col = k_kb * 8;
// Room for the packed A block (320 x 64 elements) and the 8 KiB expanded-B
// area, with the page rounding of both packed areas.
constexpr int64_t k_fixed_bytes = 0x2E500;
constexpr uintptr_t k_expand_at = 0x2A380;
constexpr uintptr_t k_b_after = 0x2C500;
}  // namespace

classic_blocks cclassic_blocks_get(int64_t m, int64_t n, int64_t) {
  classic_blocks bl;
  bl.kb = k_kb;
  bl.mb = k_mb;
  bl.nb = n < k_nb ? n : k_nb;
  bl.m_main = m & ~int64_t{3};
  bl.n_main = n & ~int64_t{3};
  bl.bytes = bl.nb * k_b_bytes_per_col + k_fixed_bytes;
  return bl;
}

cclassic_areas cclassic_areas_get(void* buf, const classic_blocks&) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(buf);
  cclassic_areas ar;
  ar.a = reinterpret_cast<float*>((h & ~uintptr_t{4095}) + 4096);
  ar.work = reinterpret_cast<float*>(h + k_expand_at);
  ar.b = reinterpret_cast<float*>(((h + k_b_after) & ~uintptr_t{4095}) + 4096);
  return ar;
}

}  // namespace qvn
