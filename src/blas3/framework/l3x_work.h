// Work records of the blocked level-3 drivers of the avx2, avx512 and
// avx512_tkr targets: the block set-ups (cache blocks and packed-area
// templates, no memory) and the work callbacks that obtain, lay out and
// give back the buffer. Templates over a target policy T (l3x_targets.h)
// and its element policy T::E (whose width sizes an area whose template
// carries no element size); a target's file instantiates them under its
// routines' names.
//
// Blocks are always positive: the rules take no cache sizes, every block is
// at least one register block (the depth at least 128, or 1 for a depth
// unit that leaves nothing), so a processor that reports no cache sizes
// still gets a working nest.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kernel_set.h"
#include "blas3/framework/l3_work.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

static inline int64_t up_to(int64_t x, int64_t unit) {
  return unit > 1 ? (x + unit - 1) / unit * unit : x;
}
static inline int64_t lo_clamp(int64_t x, int64_t lo) { return x < lo ? lo : x; }
static inline char* up_ptr(char* p, uint64_t align) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return reinterpret_cast<char*>((u + align - 1) & ~static_cast<uintptr_t>(align - 1));
}

// A packed-area template: rows = depth block, cols = width block, slivers
// of `width` lines; base null until the buffer exists.
template <class T>
static inline l3_matrix packed_template(int64_t depth, int64_t cols, int64_t width, int64_t unit,
                                        int64_t elem_size) {
  l3_matrix d{};
  const int64_t depth_u = up_to(depth, unit);
  d.base = nullptr;
  d.rows = depth;
  d.cols = cols;
  d.ld = width * depth_u;
  d.panel_unroll = unit;
  d.panel_width = width;
  d.rows_padded = depth_u;
  d.elem_size = elem_size;
  d.flags = l3_flag_packed;
  d.elem_addr = l3_packed_addr;
  return d;
}

// The depth block of an order or depth K.
template <class T>
static inline int64_t depth_block(int64_t k, int64_t unit) {
  int64_t kb;
  if (k <= T::kb_t1) kb = lo_clamp(up_to(k, unit), 128);
  else if (k < T::kb_t2) kb = up_to(k / 2, unit);
  else kb = T::kb_t3;
  return lo_clamp(kb, 1);
}

// Plain allocation: one request of 128-byte alignment with room to place
// the areas past their boundaries. 0 done (buffer may be null: no memory),
// 1 for a kind it does not hold.
template <class T>
int32_t work_alloc(l3_work* w) {
  const int64_t e = w->packed_a.elem_size > 0 ? w->packed_a.elem_size : T::E::width;
  const uint64_t a_bytes = static_cast<uint64_t>(w->mb) * static_cast<uint64_t>(w->kb) * e;
  const uint64_t b_bytes = static_cast<uint64_t>(w->kb) * static_cast<uint64_t>(w->nb) * e;
  constexpr uint64_t mib2 = uint64_t{2} << 20, mib4 = uint64_t{4} << 20, kib4 = 4096;
  const uint64_t ao = static_cast<uint64_t>(T::a_offset), bo = static_cast<uint64_t>(T::b_offset);
  char* buf = nullptr;
  switch (w->kind) {
    case l3_work_a:
      buf = static_cast<char*>(mem_buffer_alloc(a_bytes + mib4 + ao, 128));
      w->buffer = buf;
      if (buf) w->packed_a.base = up_ptr(buf, mib2) + ao;
      return 0;
    case l3_work_b:
      buf = static_cast<char*>(mem_buffer_alloc(b_bytes + 8192 + bo, 128));
      w->buffer = buf;
      if (buf) w->packed_b.base = up_ptr(buf, kib4) + bo;
      return 0;
    case l3_work_ab: {
      buf = static_cast<char*>(mem_buffer_alloc(a_bytes + b_bytes + mib4 + 8192 + ao + bo, 128));
      w->buffer = buf;
      if (!buf) return 0;
      char* b = up_ptr(buf, T::b_on_2mib ? mib2 : kib4) + bo;
      w->packed_b.base = b;
      w->packed_a.base = up_ptr(b + b_bytes, T::b_on_2mib ? kib4 : mib2) + ao;
      return 0;
    }
    case l3_work_b_many: {
      const uint64_t count = static_cast<uint64_t>(w->count > 0 ? w->count : 1);
      buf = static_cast<char*>(mem_buffer_alloc((b_bytes + 8192 + bo) * count + mib4, 128));
      w->buffer = buf;
      if (buf) w->packed_b.base = up_ptr(buf, mib2);
      return 0;
    }
    default:
      return 1;
  }
}

// Layout in a given buffer (the header-writing mode): kinds 1 and 2 put a
// packed-operand header at the start and the area at the next 2 MiB
// boundary past 8 KiB; header word 0 holds the area's distance in elements.
template <class T>
int32_t work_attach(void* buffer, l3_work* w) {
  char* buf = static_cast<char*>(buffer);
  const int64_t e = w->packed_a.elem_size > 0 ? w->packed_a.elem_size : T::E::width;
  constexpr uint64_t mib2 = uint64_t{2} << 20;
  w->buffer = buffer;
  switch (w->kind) {
    case l3_work_a: {
      w->header = buffer;
      char* a = up_ptr(buf + 8192, mib2) + T::a_offset;
      w->packed_a.base = a;
      static_cast<int64_t*>(buffer)[0] = (a - buf) / e;
      return 0;
    }
    case l3_work_b: {
      w->header = buffer;
      char* b = up_ptr(buf + 8192, mib2) + T::b_offset;
      w->packed_b.base = b;
      static_cast<int64_t*>(buffer)[0] = (b - buf) / e;
      return 0;
    }
    case l3_work_ab:
      w->packed_a.base = nullptr;
      w->packed_b.base = nullptr;
      return 0;
    case l3_work_b_many:
      w->b_align = 4096;
      w->packed_b.base = up_ptr(buf, mib2);
      return 0;
    case l3_work_a_many:
      w->a_align = 4096;
      w->packed_a.base = up_ptr(buf, mib2);
      return 0;
    default:
      return 1;
  }
}

// Header-writing allocation: one request sized for the kind, laid out by
// the record's `attach`; kinds 1 and 2 then get their header words (sizes,
// which operand, the target). Kind 3 has no such form: nothing is
// allocated, so the driver takes its unpacked path.
template <class T>
int32_t work_size(l3_work* w) {
  const uint64_t e = static_cast<uint64_t>(w->packed_a.elem_size > 0 ? w->packed_a.elem_size : T::E::width);
  const uint64_t mb = static_cast<uint64_t>(w->mb), nb = static_cast<uint64_t>(w->nb);
  const uint64_t kb = static_cast<uint64_t>(w->kb);
  const uint64_t count = static_cast<uint64_t>(w->count > 0 ? w->count : 1);
  constexpr uint64_t mib4 = uint64_t{4} << 20, mib6 = uint64_t{6} << 20;
  const uint64_t ao = static_cast<uint64_t>(T::a_offset), bo = static_cast<uint64_t>(T::b_offset);
  uint64_t bytes;
  switch (w->kind) {
    case l3_work_a: bytes = mb * kb * e + mib6 + ao; break;
    case l3_work_b: bytes = kb * nb * e + mib6 + bo; break;
    case l3_work_b_many:
      w->b_align = 4096;
      bytes = (kb * nb * e + 8192 + bo) * count + mib4;
      break;
    case l3_work_a_many:
      w->a_align = 4096;
      bytes = (mb * kb * e + 8192 + ao) * count + mib4;
      break;
    case l3_work_ab:
      w->packed_a.base = nullptr;
      w->packed_b.base = nullptr;
      return 0;
    default:
      return 1;
  }
  void* buf = mem_buffer_alloc(bytes, 128);
  w->buffer = buf;
  if (!buf) return 0;
  w->attach(buf, w);
  if (w->kind == l3_work_a || w->kind == l3_work_b) {
    int64_t* h = static_cast<int64_t*>(buf);
    h[1] = w->mb;
    h[2] = w->nb;
    h[3] = w->kb;
    h[10] = w->kind == l3_work_a ? 0 : 1;
    h[11] = -1;
    h[20] = T::code;
  }
  return 0;
}

template <class T>
void work_free(l3_work* w) {
  if (w->buffer) mem_buffer_free(w->buffer);
  w->buffer = nullptr;
}

// Common part of the two set-ups: callbacks, kind, row and column blocks
// around a given depth block, and the packed-area templates.
template <class T>
static inline void fill_work(l3_work* w, const l3_params* p, int64_t m, int64_t n, int64_t kb,
                             int64_t nb_bound, int64_t elem_size) {
  const int64_t m_r = lo_clamp(p->m_r, 1), n_r = lo_clamp(p->n_r, 1);
  const int64_t unit = lo_clamp(p->k_r, 1);
  w->buffer = nullptr;
  w->header = nullptr;
  w->kind = p->mode == l3_mode_packed_a ? l3_work_b : l3_work_ab;
  w->kb = kb;
  w->mb = up_to(m < m_r ? m_r : (m > T::mb_cap ? T::mb_cap : m), m_r);
  const int64_t nn = n < n_r ? n_r : n;
  w->nb = up_to(nn < nb_bound ? nn : nb_bound, n_r);
  w->mb = lo_clamp(w->mb, 1);
  w->nb = lo_clamp(w->nb, 1);
  w->packed_a = packed_template<T>(w->kb, w->mb, m_r, unit, elem_size);
  w->packed_b = packed_template<T>(w->kb, w->nb, n_r, unit, elem_size);
  w->a_offset = T::a_offset;
  w->a_align = int64_t{2} << 20;
  w->b_offset = T::b_offset;
  w->b_align = 4096;
  w->count = 1;
  if (p->work_kind == l3_work_header) {
    w->alloc = work_size<T>;
    w->attach = work_attach<T>;
  } else {
    w->alloc = work_alloc<T>;
    w->attach = nullptr;
  }
  w->release = work_free<T>;
}

// GEMM, SYMM, TRMM and SYRK-type set-up: x is M x K, y is K x N.
template <class T>
void block_setup(const l3_matrix* x, const l3_matrix* y, const l3_params* p, l3_work* w) {
  const int64_t m = x->rows, k = x->cols, n = y->cols;
  const int64_t kb = depth_block<T>(k, lo_clamp(p->k_r, 1));
  fill_work<T>(w, p, m, n, kb, k < 48 ? 24 : T::nb_cap, x->elem_size);
}

// DTRSM set-up: side 0 with (triangle A, B), side 1 with (B, triangle A);
// the depth block is a whole number of diagonal register blocks.
template <class T>
void trsm_block_setup(int32_t side, const l3_matrix* x, const l3_matrix* y, const l3_params* p,
                      l3_work* w) {
  const int64_t m = x->rows, k = x->cols, n = y->cols;
  int64_t kb = depth_block<T>(k, lo_clamp(p->k_r, 1));
  kb = up_to(kb, lo_clamp(side == 0 ? p->m_r : p->n_r, 1));
  l3_params q = *p;
  q.mode = l3_mode_blocked;  // the DTRSM drivers always pack both operands
  q.work_kind = l3_work_plain;
  fill_work<T>(w, &q, m, n, kb, k < 48 ? kb : T::nb_cap, x->elem_size);
}

}  // namespace l3x
QVN_TARGET_NS_END
