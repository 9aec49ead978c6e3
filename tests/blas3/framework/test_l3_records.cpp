// The level-3 records of the avx2, avx512 and avx512_tkr paths: letter
// codes, operand flags and address functions, packed-panel addressing and
// the SYRK-type operation mask.
#include <gtest/gtest.h>

#include <cstdint>

#include "blas3/framework/l3_kernel_set.h"

namespace test_l3_records {

namespace {

using qvn::l3_matrix;

TEST(L3Records, LetterCodes) {
  struct row { const char* letter; int32_t side, uplo, diag, trans; };
  const row rows[] = {
      {"L", 0, 1, -1, -1}, {"l", 0, 1, -1, -1}, {"R", 1, -1, -1, -1}, {"U", -1, 0, 0, -1},
      {"u", -1, 0, 0, -1}, {"N", -1, -1, 1, 0}, {"n", -1, -1, 1, 0},  {"T", -1, -1, -1, 1},
      {"t", -1, -1, -1, 1}, {"C", -1, -1, -1, 2}, {"c", -1, -1, -1, 2}, {"X", -1, -1, -1, -1},
      {nullptr, 2, 2, 2, 3},
  };
  for (const row& r : rows) {
    const char* what = r.letter ? r.letter : "(none)";
    EXPECT_EQ(qvn::l3_side_code(r.letter), r.side) << what;
    EXPECT_EQ(qvn::l3_uplo_code(r.letter), r.uplo) << what;
    EXPECT_EQ(qvn::l3_diag_code(r.letter), r.diag) << what;
    EXPECT_EQ(qvn::l3_trans_code(r.letter), r.trans) << what;
  }
}

TEST(L3Records, OperandFlagsAndAddress) {
  double a[64];
  struct row { const char* letter; uint32_t flags; bool transposed; };
  const row rows[] = {{"N", 0x1, false}, {"n", 0x1, false}, {"T", 0x2, true}, {"t", 0x2, true},
                      {"C", 0x4, true},  {"c", 0x4, true},  {"Q", 0x0, true}, {nullptr, 0, false}};
  for (const row& r : rows) {
    const l3_matrix d = qvn::l3_operand(a, 3, 5, 7, 8, r.letter);
    const char* what = r.letter ? r.letter : "(none)";
    EXPECT_EQ(d.flags, r.flags) << what;
    EXPECT_EQ(d.rows, 3) << what;
    EXPECT_EQ(d.cols, 5) << what;
    EXPECT_EQ(d.rows_padded, 3) << what;
    EXPECT_EQ(d.panel_unroll, 0) << what;
    EXPECT_EQ(d.panel_width, 0) << what;
    EXPECT_EQ(d.elem_addr(2, 4, &d), r.transposed ? &a[4 + 2 * 7] : &a[2 + 4 * 7]) << what;
    // A block copy keeps the rule and moves the base to the block's corner.
    const l3_matrix b = qvn::l3_block(d, 1, 2, 2, 3);
    EXPECT_EQ(b.base, d.elem_addr(1, 2, &d)) << what;
    EXPECT_EQ(b.elem_addr(1, 1, &b), d.elem_addr(2, 3, &d)) << what;
    EXPECT_EQ(b.rows, 2);
    EXPECT_EQ(b.cols, 3);
  }
}

// Packed panel: (i, j) is depth position i of the sliver starting at line j.
TEST(L3Records, PackedPanelAddress) {
  alignas(64) static double buf[4096];
  l3_matrix p{};
  p.base = buf;
  p.elem_size = 8;
  p.flags = qvn::l3_flag_packed;
  p.panel_unroll = 1;
  p.panel_width = 24;
  p.rows = 13;
  p.elem_addr = qvn::l3_packed_addr;
  EXPECT_EQ(p.elem_addr(0, 0, &p), &buf[0]);
  EXPECT_EQ(p.elem_addr(0, 24, &p), &buf[24 * 13]);  // second sliver
  EXPECT_EQ(p.elem_addr(2, 48, &p), &buf[48 * 13 + 2 * 24]);
  p.panel_unroll = 4;  // depth rounded up to 16
  EXPECT_EQ(p.elem_addr(0, 24, &p), &buf[24 * 16]);
  EXPECT_EQ(qvn::l3_packed_addr_avx512_tkr, &qvn::l3_packed_addr);
}

TEST(L3Records, SyrkTypeOperations) {
  for (int32_t op = -1; op < 70; ++op)
    EXPECT_EQ(qvn::l3_is_syrk_type(op), op == qvn::l3_op_syrk || op == qvn::l3_op_syr2k ||
                                            op == qvn::l3_op_gemmt) << op;
}

TEST(L3Records, ProblemFill) {
  const double alpha = 2.5, beta = -1;
  qvn::l3_problem<qvn::d_elem> p;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_trsm, "r", "l", "u", "t", nullptr, &alpha,
                                    nullptr);
  EXPECT_EQ(p.side, 1);
  EXPECT_EQ(p.uplo, 1);
  EXPECT_EQ(p.diag, 0);
  EXPECT_EQ(p.transa, 1);
  EXPECT_EQ(p.transb, 3);  // TRSM carries no transb letter
  EXPECT_EQ(p.transb_letter, nullptr);
  EXPECT_EQ(p.alpha[0], 2.5);
  EXPECT_EQ(p.beta[0], 1.0);
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, "N", "c",
                                    &alpha, &beta);
  EXPECT_EQ(p.side, 2);
  EXPECT_EQ(p.uplo, 2);
  EXPECT_EQ(p.diag, 2);
  EXPECT_EQ(p.transb, 2);
  EXPECT_EQ(p.beta[0], -1.0);
}

}  // namespace

}  // namespace test_l3_records
