// Element addressing of the level-3 operand descriptors.
#include <gtest/gtest.h>

#include <cstdint>

#include "blas3/framework/l3_matrix.h"

namespace test_l3_matrix {

namespace {

TEST(L3ElemAddr, AsStoredAndTransposed) {
  alignas(16) static unsigned char arena[4096];
  struct row { int64_t ld; int64_t size; int64_t i, j; int64_t n_off, t_off; };
  const row rows[] = {
      {10, 8, 0, 0, 0, 0},        // both give the base
      {10, 8, 2, 3, 256, 184},    // (2 + 30)*8 and (3 + 20)*8
      {5, 16, 1, 0, 16, 80},      // complex double: one row down, or one column over
      {7, 4, 3, 2, 68, 92},       // single precision
      {1, 8, 4, 0, 32, 32},       // ld 1: the two agree when j is 0
  };
  for (const row& r : rows) {
    qvn::l3_matrix d = qvn::l3_operand(arena, 1, 1, r.ld, r.size, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(qvn::l3_elem_addr_n(r.i, r.j, &d)), arena + r.n_off)
        << r.ld << " " << r.size << " " << r.i << "," << r.j;
    EXPECT_EQ(static_cast<unsigned char*>(qvn::l3_elem_addr_t(r.i, r.j, &d)), arena + r.t_off)
        << r.ld << " " << r.size << " " << r.i << "," << r.j;
  }
}

// The builders store the function and callers go through the descriptor.
TEST(L3ElemAddr, CalledThroughTheDescriptor) {
  double a[12];
  qvn::l3_matrix n = qvn::l3_operand(a, 3, 3, 4, 8, "N");
  qvn::l3_matrix t = qvn::l3_operand(a, 3, 3, 4, 8, "T");
  EXPECT_EQ(n.elem_addr(1, 2, &n), &a[9]);
  EXPECT_EQ(t.elem_addr(1, 2, &t), &a[6]);
}

}  // namespace

}  // namespace test_l3_matrix
