// Small rules that every level-3 path of every precision applies the same
// way: reading option letters, the operation codes of letters and of the
// mixed packers, the strategy masks of the kernel-object rows, rounding up,
// the K-block rule of the kernel objects and the placement of the work
// areas in one buffer.
//
// Everything here has internal linkage (static functions, enumerations), so
// a file compiled for one CPU target never shares a symbol with another
// target's file that includes this header too.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "runtime/mem.h"

namespace qvn {
namespace l3 {

// ---- option letters ----------------------------------------------------------------------
// Only the first character counts, with bit 0x20 cleared: lower case reads
// as upper case.
static inline char letter(const char* p) { return static_cast<char>(*p & ~0x20); }
static inline bool letter_is_n(const char* p) { return letter(p) == 'N'; }

// What a letter asks of an operand: as stored, transposed, or (complex data
// only) conjugate transposed. For real data every letter but N reads as T;
// for complex data T is transposed and every letter but N and T conjugate
// transposed, as the unpacked complex kernels read them, so that every road
// of one call agrees.
enum op_code : int32_t { op_n = 0, op_t = 1, op_c = 2 };
static inline op_code op_of(const char* p, bool complex) {
  const char l = letter(p);
  if (l == 'N') return op_n;
  return complex && l != 'T' ? op_c : op_t;
}

// ---- operation codes of the mixed packers (slots pack_a_mixed, pack_b_mixed) --------------
enum pack_op : int32_t {
  // A complex operand split into the planes real, imaginary (and their sum).
  pack_op_split_complex = 256,
  // A real operand meeting a complex one.
  pack_op_real_with_complex = 4096,
};

// ---- strategy masks of the kernel-object rows (which loop strategies a row serves) --------
enum strategy_mask_code : uint32_t {
  // The packed-both nests and the two nests over one operand the caller packed.
  strategy_mask_packed_nests = strategy_nkm_pack_ab | strategy_n_given_a | strategy_m_given_b |
                               strategy_mkn_pack_ab,
  // Every nest up to both operands packed by the caller.
  strategy_mask_through_given = strategy_nkm_pack_ab | strategy_nkm_pack_a | strategy_n_given_a |
                                strategy_n_given_a_raw_b | strategy_m_given_b | strategy_given_ab,
  // The same and the sliver-by-sliver packing of B.
  strategy_mask_with_slivers = strategy_mask_through_given | strategy_nkm_slivers_b,
};

// ---- rounding -------------------------------------------------------------------------------
// x rounded up to a multiple of unit; a unit of 1 or less leaves x alone.
static inline int64_t round_up(int64_t x, int64_t unit) {
  return unit > 1 ? (x + unit - 1) / unit * unit : x;
}
// x rounded up to a multiple of a power of two, in two's complement (a
// negative x rounds towards +infinity as well); pad4 is the K padding of
// the packed formats.
static inline int64_t round_up_pow2(int64_t x, int64_t unit) {
  return (x + unit - 1) & ~(unit - 1);
}
static inline int64_t pad4(int64_t k) { return round_up_pow2(k, 4); }
static inline int64_t min64(int64_t x, int64_t y) { return x < y ? x : y; }
static inline int64_t max64(int64_t x, int64_t y) { return x > y ? x : y; }

// An address rounded up to a multiple of 2^log2.
static inline uintptr_t align_up(uintptr_t p, int64_t log2) {
  const uintptr_t q = uintptr_t{1} << log2;
  return (p + q - 1) & ~(q - 1);
}
static inline char* align_up(char* p, int64_t log2) {
  return reinterpret_cast<char*>(align_up(reinterpret_cast<uintptr_t>(p), log2));
}
// The slack an area of alignment 2^log2 reserves in a buffer request.
static inline uint64_t align_slack(int64_t log2) { return uint64_t{2} << log2; }

// ---- the K block -------------------------------------------------------------------------------
// The K block of the kernel objects, from the problem's K and the K unit: a
// K below 256 in one block of at least 128, a K of 257 to 511 in two halves,
// anything else in blocks of 256. Never below the unit, never 0.
static inline int64_t k_block(int64_t k, int64_t k_unit) {
  if (k < 256) return max64(round_up(k, k_unit), 128);
  if (k >= 257 && k <= 511) return round_up(k / 2, k_unit);
  return 256;
}

// ---- work areas ---------------------------------------------------------------------------------
// Which areas a work request needs (0 for a code that is no request).
enum area_bits : int32_t { area_a = 1, area_b = 2, area_kern = 4 };
static inline int32_t areas_of(int32_t request) {
  switch (request) {
    case work_a_b_kern: return area_a | area_b | area_kern;
    case work_a: return area_a;
    case work_b: return area_b;
    case work_a_b: return area_a | area_b;
    case work_b_kern: return area_b | area_kern;
    case work_a_kern: return area_a | area_kern;
    case work_kern: return area_kern;
    default: return 0;
  }
}

// The work allocation of the mc3 and mc objects (and of every precision's
// objects that lay their areas out alike): one buffer of 128-byte alignment
// holding each requested area with twice its alignment as slack, the areas
// in the order A, kernel, B, each start rounded up to its alignment. When B
// follows the kernel area with no A in front, B keeps a further 256 bytes
// after the kernel area. The buffer variable is set to null first and then
// to the buffer (null when none could be had: the areas are then left
// alone and the caller takes its road without one). Returns 1, with
// nothing allocated, for a request the object does not serve (request 103,
// areas A and B alone, only where ServesAB).
template <class T>
static inline int32_t work_place(int32_t request, void** buffer, l3_kobj<T>* obj,
                                 bool serves_a_b) {
  *buffer = nullptr;
  const int32_t want = areas_of(request);
  if (want == 0 || (request == work_a_b && !serves_a_b)) return 1;
  uint64_t size = 0;
  if (want & area_a) size += static_cast<uint64_t>(obj->a_bytes) + align_slack(obj->a_align_log2);
  if (want & area_kern)
    size += static_cast<uint64_t>(obj->kern_bytes) + align_slack(obj->kern_align_log2);
  if (want & area_b) size += static_cast<uint64_t>(obj->b_bytes) + align_slack(obj->b_align_log2);
  char* p = static_cast<char*>(mem_buffer_alloc(size, 128));
  *buffer = p;
  if (p == nullptr) return 0;
  if (want & area_a) {
    p = align_up(p, obj->a_align_log2);
    obj->a_pack = reinterpret_cast<T*>(p);
    p += obj->a_bytes;
  }
  if (want & area_kern) {
    p = align_up(p, obj->kern_align_log2);
    obj->kern_buf = reinterpret_cast<T*>(p);
    p += obj->kern_bytes;
    if (request == work_b_kern) p += 256;
  }
  if (want & area_b) {
    p = align_up(p, obj->b_align_log2);
    obj->b_pack = reinterpret_cast<T*>(p);
  }
  return 0;
}

}  // namespace l3
}  // namespace qvn
