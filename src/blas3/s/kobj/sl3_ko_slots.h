// The blocking, work-size and work-allocation bodies that the four
// single-precision rows share. Internal linkage only, so each target file
// that includes this gets its own copies compiled with its own flags.
//
// Blocking: the K block follows the kernel objects' one rule (a K below 256
// in one block of at least 128, 257 to 511 in two halves, otherwise 256,
// rounded up to the K unit); the N block is N raised to the register width
// and capped at 5000, rounded up to the width where the row asks for it.
// Work sizing: the framework's block clip with the row's slack behind each
// area (512 bytes on avx and mc3, 4096 on mc). Work placement: one buffer,
// areas in the order A, scratch, B, each at its own alignment.
#pragma once

#include <cstdint>

#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "blas3/s/kobj/sl3_kobj.h"

namespace qvn {
namespace sl3_slots {

static inline void choose_kb(const int64_t* k, skobj* obj) {
  if (obj->kb == 0) obj->kb = l3::k_block(*k, obj->kr);
}

static inline int64_t n_block(int64_t n, int64_t nr, bool round) {
  int64_t nb = n > nr ? n : nr;
  if (nb > 5000) nb = 5000;
  return round ? l3::round_up(nb, nr) : nb;
}

// Request 103 (A and B alone) is refused; no gap is kept between the
// scratch area and B.
static inline int32_t place(int32_t request, void** raw, skobj* obj) {
  *raw = nullptr;
  const int32_t want = l3::areas_of(request);
  if (want == 0 || request == work_a_b) return 1;
  uint64_t size = 0;
  if (want & l3::area_a) size += static_cast<uint64_t>(obj->a_bytes) + l3::align_slack(obj->a_align_log2);
  if (want & l3::area_kern)
    size += static_cast<uint64_t>(obj->kern_bytes) + l3::align_slack(obj->kern_align_log2);
  if (want & l3::area_b) size += static_cast<uint64_t>(obj->b_bytes) + l3::align_slack(obj->b_align_log2);
  char* p = static_cast<char*>(mem_buffer_alloc(size, 128));
  *raw = p;
  if (p == nullptr) return 0;
  if (want & l3::area_a) {
    p = l3::align_up(p, obj->a_align_log2);
    obj->a_pack = reinterpret_cast<float*>(p);
    p += obj->a_bytes;
  }
  if (want & l3::area_kern) {
    p = l3::align_up(p, obj->kern_align_log2);
    obj->kern_buf = reinterpret_cast<float*>(p);
    p += obj->kern_bytes;
  }
  if (want & l3::area_b) {
    p = l3::align_up(p, obj->b_align_log2);
    obj->b_pack = reinterpret_cast<float*>(p);
  }
  return 0;
}

}  // namespace sl3_slots
}  // namespace qvn
