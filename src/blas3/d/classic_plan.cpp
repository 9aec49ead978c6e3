// Block sizes and work-buffer layout of the classic DGEMM drivers.
// Baseline code: both twins call it, and nothing here may depend on the
// instruction set the twins are compiled for.
#include <cstdint>

#include "blas3/d/classic.h"

namespace qvn {

namespace {
// The widest B panel: a multiple of 12 (the kernel's widest column block)
// and of 4 (the packed columns' unit).
constexpr int64_t k_nb_max = 4992;
constexpr int64_t k_kb_max = 128;
// Bytes beyond the three areas: page rounding of both packed areas and the
// gaps that keep the work area off the packed A pages.
constexpr int64_t k_slack = 18176;
}  // namespace

classic_blocks classic_blocks_get(int64_t m, int64_t n, int64_t k) {
  classic_blocks bl;
  // A K between 129 and 256 is split into two nearly equal blocks (and a
  // short rest) rather than one full block and a thin one.
  bl.kb = (k > k_kb_max && k <= 2 * k_kb_max) ? (k / 2) & ~int64_t{3} : k_kb_max;
  bl.mb = 512;
  if (k <= 2 * k_kb_max && m + n >= 10000) {
    // Short K leaves the packed A block small: take more rows per block so
    // that each B panel is reused over more of A before it is evicted.
    const int64_t q = k < bl.kb ? k : bl.kb;
    bl.mb = q <= 16 ? 1536 : q <= 32 ? 1024 : q <= 64 ? 768 : 512;
  }
  bl.nb = n < k_nb_max ? n : k_nb_max;
  bl.m_main = m & ~int64_t{1};
  bl.n_main = n & ~int64_t{3};
  bl.bytes = bl.mb * bl.kb * 8 + bl.kb * 192 + bl.kb * bl.nb * 8 + k_slack;
  return bl;
}

classic_areas classic_areas_get(void* buf, const classic_blocks& bl) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(buf);
  const uintptr_t a_bytes = static_cast<uintptr_t>(bl.mb * bl.kb * 8);
  const uintptr_t w_bytes = static_cast<uintptr_t>(bl.kb * 192);
  classic_areas ar;
  ar.a = reinterpret_cast<double*>((base & ~uintptr_t{4095}) + 4096);
  ar.work = reinterpret_cast<double*>(((base + a_bytes + 8704) & ~uintptr_t{127}) + 640);
  ar.b = reinterpret_cast<double*>(((base + a_bytes + 8704 + w_bytes + 768) & ~uintptr_t{4095}) + 4096);
  return ar;
}

}  // namespace qvn
