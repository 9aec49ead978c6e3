// The front of the recursive TRSM of the avx2 target: alpha applied to B
// once, two recursion levels with block sizes chosen from the dimensions,
// one work buffer for the whole recursion (a panel area 768 bytes past a
// 4 KiB boundary, a packed-triangle area 1664 bytes past a 2 MiB boundary,
// both sized from the smaller block along the triangle), then the
// recursive solver of the side. Without a work buffer the unblocked solver
// does the whole solve. A template over the callees C: `scale` (the kernel
// set's scaling), `diag_solve` (the unblocked solver), `left` and `right`
// (the recursive solvers), and the element policy E (l3_elem.h), which
// sizes the packed-triangle area.
#pragma once

#include <cstdint>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3_problem.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

// Block sizes of the two levels: {level 0, level 1} along the triangle.
struct rec_blocks {
  int64_t tri0, tri1;
};
static inline rec_blocks rec_blocks_left(int64_t m) {
  if (m < 256) return {256, 256};
  if (m < 4096) return {128, 128};
  return {512, 128};
}
static inline rec_blocks rec_blocks_right(int64_t m, int64_t n) {
  if (n < 256) return {256, 256};
  if (n < 512) return {128, 128};
  if (n < 2048) return {128, 32};
  if (n < 4096 && m < 200) return {128, 32};
  return {512, 128};
}
// Bytes of the work buffer for a level-1 block u along the triangle and
// elements of `width` bytes, and the packed-triangle depth h = u/2 + 2
// raised to a multiple of 12.
static inline int64_t rec_tri_depth(int64_t u) { return (u / 2 + 2 + 11) / 12 * 12; }
static inline uint64_t rec_buffer_bytes(int64_t u, int64_t width = 8) {
  const uint64_t uu = static_cast<uint64_t>(u), h = static_cast<uint64_t>(rec_tri_depth(u));
  return static_cast<uint64_t>(width) * uu * h + 1024 * uu + (uint64_t{4} << 20) + 8192 + 1664 +
         768;
}

template <class C, class E = d_elem>
void trsm_recursive_front(const char* side, const char* uplo, const char* transa,
                          const char* diag, const int64_t* m, const int64_t* n,
                          const typename E::real* alpha, const typename E::real* a,
                          const int64_t* lda, typename E::real* b, const int64_t* ldb) {
  if (*m < 1 || *n < 1) return;
  if (l3::is_zero<E>(alpha)) {
    C::scale(m, n, alpha, b, ldb);
    return;
  }
  const char upper = (*uplo & ~0x20) == 'U', is_n = (*transa & ~0x20) == 'N',
             is_t = (*transa & ~0x20) == 'T';
  const bool left = (*side & ~0x20) == 'L';
  dtrsm_rec_level lv[2] = {};
  const int64_t count = 1;
  const rec_blocks bl = left ? rec_blocks_left(*m) : rec_blocks_right(*m, *n);
  for (int j = 0; j < 2; ++j) {
    const int64_t tri = j == 0 ? bl.tri0 : bl.tri1;
    lv[j].m_block = left ? tri : 512;
    lv[j].n_block = left ? 512 : tri;
    lv[j].transposed = left ? !is_n : is_n;
    lv[j].word9 = 0;
  }
  const int64_t u = bl.tri1;
  char* buf = static_cast<char*>(mem_buffer_alloc(rec_buffer_bytes(u, E::width), 128));
  if (alloc_failed(buf, l3_op_name<E>(l3_op_trsm))) {
    C::diag_solve(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  if (!l3::is_one<E>(alpha)) C::scale(m, n, alpha, b, ldb);
  auto up = [](char* p, uintptr_t align) {
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + align - 1) & ~(align - 1));
  };
  char* panel = up(buf, 4096) + 768;
  char* tri = up(panel + 1024 * u, uintptr_t{2} << 20) + 1664;
  for (dtrsm_rec_level& l : lv) {
    l.tri_area = tri;
    l.panel_area = panel;
  }
  int64_t start = 0;
  for (int64_t j = 0; j < 2; ++j)
    if (left ? lv[j].m_block <= *m : lv[j].n_block < *n) {
      start = j;
      break;
    }
  const auto one = l3::one_scalar<E>();
  (left ? C::left : C::right)(&upper, &is_n, &is_t, diag, m, n, one.v, a, lda, b, ldb, start,
                              &count, lv, nullptr);
  mem_buffer_free(buf);
}

// The double-precision front under its name.
template <class C>
constexpr auto& dtrsm_recursive_front = trsm_recursive_front<C, d_elem>;

}  // namespace l3x
QVN_TARGET_NS_END
