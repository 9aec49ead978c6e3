// The call sequences of the DTRMM driver levels of the def target and the
// reproducible mode: the sweep of each level, instantiated here over
// recording stand-ins, makes exactly the tabled calls (block sizes, order,
// even or odd kernel, GEMM letters, sizes and operands) for the cases whose
// blocking does not show in the results.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The sweep is compiled for a target of its own here, in the namespace of
// that name, so nothing it instantiates is shared with the library's.
#define QVN_CPU_TARGET rec
#include "blas3/d/dtrmm_drivers.h"
#include "blas3/framework/level3.h"

namespace test_dtrmm_def_calls {

// The stand-ins take the members' full parameter lists and log a few.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

std::vector<std::string> g_log;
const double* g_a = nullptr;
const double* g_b = nullptr;
int64_t g_lda = 1, g_ldb = 1;

std::string where(char name, const double* p, const double* base, int64_t ld) {
  const int64_t off = p - base;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%c(%lld,%lld)", name, static_cast<long long>(off % ld),
                static_cast<long long>(off / ld));
  return buf;
}
// An operand of a GEMM call is a block of A or of B; tell which by its
// leading dimension (the tests give A and B different ones).
std::string operand(const double* p, const int64_t* ld) {
  return *ld == g_lda ? where('a', p, g_a, g_lda) : where('b', p, g_b, g_ldb);
}
void log_step(const char* what, int64_t m, int64_t n, const double* a, const double* b) {
  g_log.push_back(std::string(what) + " " + std::to_string(m) + "x" + std::to_string(n) + " " +
                  where('a', a, g_a, g_lda) + " " + where('b', b, g_b, g_ldb));
}

void rec_gemm(QVN_DGEMM_ARGS) {
  EXPECT_EQ(*beta, 1.0);
  EXPECT_EQ(*ldc, g_ldb);
  const std::string ta = transa, tb = transb;
  EXPECT_TRUE(ta == "No transpose" || ta == "Transpose") << ta;
  EXPECT_TRUE(tb == "No transpose" || tb == "Transpose") << tb;
  g_log.push_back(std::string("G ") + ta[0] + tb[0] + " " + std::to_string(*m) + "x" +
                  std::to_string(*n) + "x" + std::to_string(*k) + " " + operand(a, lda) + " " +
                  operand(b, ldb) + " " + where('b', c, g_b, g_ldb));
}
void rec_blocked(QVN_DTRXM_ARGS) { log_step("B", *m, *n, a, b); }
void rec_diag(QVN_DTRXM_ARGS) { log_step("D", *m, *n, a, b); }
void rec_right(QVN_DTRXM_ARGS) { log_step("R", *m, *n, a, b); }
void rec_even(QVN_DTRMM_LEFT_KERNEL_ARGS) { log_step("E", *m, *n, a, b); }
void rec_odd(QVN_DTRMM_LEFT_KERNEL_ARGS) { log_step("O", *m, *n, a, b); }

struct rec_twin {
  static constexpr auto gemm = &rec_gemm;
  static constexpr auto blocked = &rec_blocked;
  static constexpr auto diag_driver = &rec_diag;
  static constexpr auto right_kernel = &rec_right;
  static qvn::dtrmm_left_kernel_sig* left_kernel(bool, bool, bool even) {
    return even ? &rec_even : &rec_odd;
  }
};

using qvn::rec::dtrmm::level;

struct call_case {
  const char* what;
  level lv;
  const char *side, *uplo, *transa;
  int64_t m, n;
  std::vector<std::string> want;
};

std::vector<std::string> run(const call_case& c) {
  // Storage is never touched by the stand-ins: only addresses are logged.
  static double a_store[1], b_store[1];
  g_a = a_store, g_b = b_store;
  g_lda = 100003, g_ldb = 100019;
  g_log.clear();
  const double alpha = 2.0;
  auto fn = c.lv == level::variant   ? &qvn::rec::dtrmm::sweep<rec_twin, level::variant>
            : c.lv == level::blocked ? &qvn::rec::dtrmm::sweep<rec_twin, level::blocked>
                                     : &qvn::rec::dtrmm::sweep<rec_twin, level::diag>;
  fn(c.side, c.uplo, c.transa, "N", &c.m, &c.n, &alpha, g_a, &g_lda, const_cast<double*>(g_b),
     &g_ldb, 1, 1, 1, 1);
  return g_log;
}

TEST(DtrmmDefCalls, EachLevelMakesTheTabledCalls) {
  const call_case cases[] = {
      // Variant: panels of 2048 columns, row blocks of 256, GEMM after
      // every block, also with k = 0.
      {"variant LUN 600x3000", level::variant, "L", "U", "N", 600, 3000,
       {"B 256x2048 a(0,0) b(0,0)", "G NN 256x2048x344 a(0,256) b(256,0) b(0,0)",
        "B 256x2048 a(256,256) b(256,0)", "G NN 256x2048x88 a(256,512) b(512,0) b(256,0)",
        "B 88x2048 a(512,512) b(512,0)", "G NN 88x2048x0 a(512,600) b(600,0) b(512,0)",
        "B 256x952 a(0,0) b(0,2048)", "G NN 256x952x344 a(0,256) b(256,2048) b(0,2048)",
        "B 256x952 a(256,256) b(256,2048)", "G NN 256x952x88 a(256,512) b(512,2048) b(256,2048)",
        "B 88x952 a(512,512) b(512,2048)", "G NN 88x952x0 a(512,600) b(600,2048) b(512,2048)"}},
      {"variant LUT 300x5", level::variant, "L", "U", "T", 300, 5,
       {"B 256x5 a(44,44) b(44,0)", "G TN 256x5x44 a(0,44) b(0,0) b(44,0)",
        "B 44x5 a(0,0) b(0,0)", "G TN 44x5x0 a(0,0) b(0,0) b(0,0)"}},
      {"variant LLT 1100x3", level::variant, "L", "L", "T", 1100, 3,
       {"B 512x3 a(0,0) b(0,0)", "G TN 512x3x588 a(512,0) b(512,0) b(0,0)",
        "B 512x3 a(512,512) b(512,0)", "G TN 512x3x76 a(1024,512) b(1024,0) b(512,0)",
        "B 76x3 a(1024,1024) b(1024,0)", "G TN 76x3x0 a(1100,1024) b(1100,0) b(1024,0)"}},
      {"variant RUN 2500x300", level::variant, "R", "U", "N", 2500, 300,
       {"B 1024x128 a(172,172) b(0,172)", "G NN 1024x128x172 b(0,0) a(0,172) b(0,172)",
        "B 1024x128 a(44,44) b(0,44)", "G NN 1024x128x44 b(0,0) a(0,44) b(0,44)",
        "B 1024x44 a(0,0) b(0,0)", "G NN 1024x44x0 b(0,0) a(0,0) b(0,0)",
        "B 1024x128 a(172,172) b(1024,172)", "G NN 1024x128x172 b(1024,0) a(0,172) b(1024,172)",
        "B 1024x128 a(44,44) b(1024,44)", "G NN 1024x128x44 b(1024,0) a(0,44) b(1024,44)",
        "B 1024x44 a(0,0) b(1024,0)", "G NN 1024x44x0 b(1024,0) a(0,0) b(1024,0)",
        "B 452x128 a(172,172) b(2048,172)", "G NN 452x128x172 b(2048,0) a(0,172) b(2048,172)",
        "B 452x128 a(44,44) b(2048,44)", "G NN 452x128x44 b(2048,0) a(0,44) b(2048,44)",
        "B 452x44 a(0,0) b(2048,0)", "G NN 452x44x0 b(2048,0) a(0,0) b(2048,0)"}},
      {"variant RLT 3x200", level::variant, "R", "L", "T", 3, 200,
       {"B 3x128 a(72,72) b(0,72)", "G NT 3x128x72 b(0,0) a(72,0) b(0,72)",
        "B 3x72 a(0,0) b(0,0)", "G NT 3x72x0 b(0,0) a(0,0) b(0,0)"}},
      // Blocked driver: GEMM only when k >= 1.
      {"blocked LLN 300x2", level::blocked, "L", "L", "N", 300, 2,
       {"D 128x2 a(172,172) b(172,0)", "G NN 128x2x172 a(172,0) b(0,0) b(172,0)",
        "D 128x2 a(44,44) b(44,0)", "G NN 128x2x44 a(44,0) b(0,0) b(44,0)",
        "D 44x2 a(0,0) b(0,0)"}},
      {"blocked LLT 100x1000", level::blocked, "L", "L", "T", 100, 1000,
       {"D 64x512 a(0,0) b(0,0)", "G TN 64x512x36 a(64,0) b(64,0) b(0,0)",
        "D 36x512 a(64,64) b(64,0)", "D 64x488 a(0,0) b(0,512)",
        "G TN 64x488x36 a(64,0) b(64,512) b(0,512)", "D 36x488 a(64,64) b(64,512)"}},
      {"blocked LUT 100x4", level::blocked, "L", "U", "T", 100, 4, {"D 100x4 a(0,0) b(0,0)"}},
      {"blocked RUN 200x100", level::blocked, "R", "U", "N", 200, 100,
       {"D 128x64 a(36,36) b(0,36)", "G NN 128x64x36 b(0,0) a(0,36) b(0,36)",
        "D 128x36 a(0,0) b(0,0)", "D 72x64 a(36,36) b(128,36)",
        "G NN 72x64x36 b(128,0) a(0,36) b(128,36)", "D 72x36 a(0,0) b(128,0)"}},
      {"blocked RUT 5x100", level::blocked, "R", "U", "T", 5, 100,
       {"D 5x64 a(0,0) b(0,0)", "G NT 5x64x36 b(0,64) a(0,64) b(0,0)",
        "D 5x36 a(64,64) b(0,64)"}},
      // Diagonal-block driver: even kernel only when both sizes are even.
      {"diag LUN 128x512", level::diag, "L", "U", "N", 128, 512,
       {"E 128x128 a(0,0) b(0,0)", "E 128x128 a(0,0) b(0,128)", "E 128x128 a(0,0) b(0,256)",
        "E 128x128 a(0,0) b(0,384)"}},
      {"diag LLN 127x300", level::diag, "L", "L", "N", 127, 300,
       {"O 127x128 a(0,0) b(0,0)", "O 127x128 a(0,0) b(0,128)", "O 127x44 a(0,0) b(0,256)"}},
      {"diag LUN 100x300", level::diag, "L", "U", "N", 100, 300,
       {"E 100x128 a(0,0) b(0,0)", "E 100x128 a(0,0) b(0,128)", "E 100x44 a(0,0) b(0,256)"}},
      {"diag LUN 100x7", level::diag, "L", "U", "N", 100, 7, {"O 100x7 a(0,0) b(0,0)"}},
      {"diag LUT 128x130", level::diag, "L", "U", "T", 128, 130,
       {"E 64x128 a(64,64) b(64,0)", "G TN 64x128x64 a(0,64) b(0,0) b(64,0)",
        "E 64x128 a(0,0) b(0,0)", "E 64x2 a(64,64) b(64,128)",
        "G TN 64x2x64 a(0,64) b(0,128) b(64,128)", "E 64x2 a(0,0) b(0,128)"}},
      {"diag LLT 64x70", level::diag, "L", "L", "T", 64, 70,
       {"E 64x32 a(0,0) b(0,0)", "E 64x32 a(0,0) b(0,32)", "E 64x6 a(0,0) b(0,64)"}},
      {"diag RUN 40x20", level::diag, "R", "U", "N", 40, 20,
       {"R 32x8 a(12,12) b(0,12)", "G NN 32x8x12 b(0,0) a(0,12) b(0,12)",
        "R 32x8 a(4,4) b(0,4)", "G NN 32x8x4 b(0,0) a(0,4) b(0,4)", "R 32x4 a(0,0) b(0,0)",
        "R 8x8 a(12,12) b(32,12)", "G NN 8x8x12 b(32,0) a(0,12) b(32,12)",
        "R 8x8 a(4,4) b(32,4)", "G NN 8x8x4 b(32,0) a(0,4) b(32,4)", "R 8x4 a(0,0) b(32,0)"}},
      {"diag RLN 3x20", level::diag, "R", "L", "N", 3, 20,
       {"R 3x8 a(0,0) b(0,0)", "G NN 3x8x12 b(0,8) a(8,0) b(0,0)", "R 3x8 a(8,8) b(0,8)",
        "G NN 3x8x4 b(0,16) a(16,8) b(0,8)", "R 3x4 a(16,16) b(0,16)"}},
      {"diag RUT 3x20", level::diag, "R", "U", "T", 3, 20,
       {"R 3x16 a(0,0) b(0,0)", "G NT 3x16x4 b(0,16) a(0,16) b(0,0)",
        "R 3x4 a(16,16) b(0,16)"}},
      {"diag RLT 3x20", level::diag, "R", "L", "T", 3, 20,
       {"R 3x16 a(4,4) b(0,4)", "G NT 3x16x4 b(0,0) a(4,0) b(0,4)", "R 3x4 a(0,0) b(0,0)"}},
      // No calls at all without rows or columns.
      {"variant n=0", level::variant, "L", "U", "N", 5, 0, {}},
      {"blocked m=0", level::blocked, "L", "U", "N", 0, 5, {}},
      {"diag m=0", level::diag, "R", "U", "N", 0, 5, {}},
  };
  for (const call_case& c : cases) {
    const std::vector<std::string> got = run(c);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_dtrmm_def_calls
