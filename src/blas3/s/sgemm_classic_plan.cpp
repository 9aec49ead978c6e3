// Block sizes and work-buffer layout of the classic SGEMM drivers. Baseline
// code: both twins call it, and nothing here may depend on the instruction
// set the twins are compiled for.
#include <cstdint>

#include "blas3/s/sgemm_classic.h"

namespace qvn {

namespace {
constexpr int64_t k_kb = 112;     // K block: the inner kernels' full depth
constexpr int64_t k_mb = 640;     // rows of one packed A block
constexpr int64_t k_nb = 2000;    // widest packed B panel
constexpr int64_t k_b_bytes_per_col = k_kb * 4;
// Room for the packed A block and the broadcast area, with the page
// rounding of both packed areas.
constexpr int64_t k_fixed_bytes = 311552;
constexpr uintptr_t k_bcast_at = 295680;
constexpr uintptr_t k_b_after = 303360;
}  // namespace

classic_blocks sclassic_blocks_get(int64_t m, int64_t n, int64_t) {
  classic_blocks bl;
  bl.kb = k_kb;
  bl.mb = k_mb;
  bl.nb = n < k_nb ? n : k_nb;
  bl.m_main = m & ~int64_t{7};
  bl.n_main = n & ~int64_t{3};
  bl.bytes = bl.nb * k_b_bytes_per_col + k_fixed_bytes;
  return bl;
}

sclassic_areas sclassic_areas_get(void* buf, const classic_blocks&) {
  const uintptr_t h = reinterpret_cast<uintptr_t>(buf);
  sclassic_areas ar;
  ar.a = reinterpret_cast<float*>((h & ~uintptr_t{4095}) + 4096);
  ar.work = reinterpret_cast<float*>(h + k_bcast_at);
  ar.b = reinterpret_cast<float*>(((h + k_b_after) & ~uintptr_t{4095}) + 4096);
  return ar;
}

}  // namespace qvn
