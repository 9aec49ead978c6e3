// The GEMM front ends' routing: the front-end template instantiated for each
// precision with recording stand-ins for every callee, so each shape shows
// which callee it reaches with which arguments (offsets into the caller's
// arrays, the scalars by identity), including the processor-type rules, the
// scratch copy of a long strided rank-1 column and a failed allocation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "blas3/framework/gemm_front_impl.h"

namespace test_gemm_front {

namespace {

// ---- the recording world ------------------------------------------------------------------
std::vector<std::string> g_log;
int32_t g_cpu = 5;
int32_t g_threads = 1;
bool g_alloc_fails = false;

struct region {
  const char* name;
  const void* base;
  size_t bytes;
};
std::vector<region> g_regions;
alignas(128) unsigned char g_scratch[4096];
const void* g_alpha = nullptr;
const void* g_beta = nullptr;

// A pointer as "<array>+<offset in scalars>" (scalars of `size` bytes).
std::string where(const void* p, size_t size) {
  for (const region& r : g_regions) {
    const auto* b = static_cast<const unsigned char*>(r.base);
    const auto* q = static_cast<const unsigned char*>(p);
    if (q >= b && q < b + r.bytes) return std::string(r.name) + "+" + std::to_string((q - b) / size);
  }
  return "?";
}
template <class T>
std::string scalar(const T* p) {
  if (p == g_alpha) return "alpha";
  if (p == g_beta) return "beta";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(*p));
  return buf;
}
std::string I(const int64_t* p) { return std::to_string(*p); }

template <class T_, int64_t Ew, uint64_t Bytes, bool Cplx, int64_t Rows, int64_t Ld, bool Avx>
struct recorder {
  using T = T_;
  static constexpr int64_t ew = Ew;
  static constexpr uint64_t elem_bytes = Bytes;
  static const char* const name;
  static constexpr bool complex_data = Cplx;
  static constexpr int64_t row_rule_rows = Rows;
  static constexpr int64_t row_rule_ld = Ld;
  static constexpr bool avx_blocked = Avx;

  static void gemv(const char* tr, const int64_t* m, const int64_t* n, const T* alpha,
                   const T* a, const int64_t* lda, const T* x, const int64_t* incx, const T* beta,
                   T* y, const int64_t* incy) {
    g_log.push_back(std::string("gemv ") + tr + " " + I(m) + " " + I(n) + " " + scalar(alpha) +
                    " " + where(a, sizeof(T)) + " " + I(lda) + " " + where(x, sizeof(T)) + " " +
                    I(incx) + " " + scalar(beta) + " " + where(y, sizeof(T)) + " " + I(incy));
  }
  static void k1(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                 const T* alpha, const T* x, const int64_t* incx, const T* y,
                 const int64_t* incy, const T* beta, T* c, const int64_t* ldc) {
    g_log.push_back(std::string("rank1 ") + ta[0] + tb[0] + " " + I(m) + " " + I(n) + " " +
                    scalar(alpha) + " " + where(x, sizeof(T)) + " " + I(incx) + " " +
                    where(y, sizeof(T)) + " " + I(incy) + " " + scalar(beta) + " " +
                    where(c, sizeof(T)) + " " + I(ldc));
  }
  static void copy(const int64_t* n, const T* x, const int64_t* incx, T* y, const int64_t* incy) {
    g_log.push_back("copy " + I(n) + " " + where(x, sizeof(T)) + " " + I(incx) + " " +
                    where(y, sizeof(T)) + " " + I(incy));
  }
  static void dispatch(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                       const int64_t* k, const T* alpha, const T* a, const int64_t* lda,
                       const T* b, const int64_t* ldb, const T* beta, T* c, const int64_t* ldc) {
    g_log.push_back(std::string("dispatch ") + ta[0] + tb[0] + " " + I(m) + " " + I(n) + " " +
                    I(k) + " " + scalar(alpha) + " " + where(a, sizeof(T)) + " " + I(lda) + " " +
                    where(b, sizeof(T)) + " " + I(ldb) + " " + scalar(beta) + " " +
                    where(c, sizeof(T)) + " " + I(ldc));
  }
  static void* alloc(uint64_t size, int32_t alignment) {
    g_log.push_back("alloc " + std::to_string(size) + " " + std::to_string(alignment));
    return g_alloc_fails ? nullptr : g_scratch;
  }
  static void release(void* p) { g_log.push_back("free " + where(p, 1)); }
  static int32_t alloc_failed(const void* p, const char* who) {
    g_log.push_back(std::string("null? ") + who);
    return p == nullptr;
  }
  static int32_t cpu_type() {
    g_log.push_back("cpu?");
    return g_cpu;
  }
  static int32_t thread_count() {
    g_log.push_back("threads?");
    return g_threads;
  }
};

extern const char kS[] = "SGEMM", kD[] = "DGEMM", kC[] = "CGEMM", kZ[] = "ZGEMM";
using S = recorder<float, 1, 4, false, 16, 512, true>;
using D = recorder<double, 1, 8, false, 8, 256, false>;
using C = recorder<float, 2, 8, true, 0, 0, false>;
using Z = recorder<double, 2, 16, true, 0, 0, false>;
template <> const char* const S::name = kS;
template <> const char* const D::name = kD;
template <> const char* const C::name = kC;
template <> const char* const Z::name = kZ;

// One call of the front end of P on arrays large enough for any shape
// below; returns what it called, in order.
struct shape {
  const char* ta;
  const char* tb;
  int64_t m, n, k, lda, ldb, ldc;
};

template <class P>
std::vector<std::string> route(const shape& s) {
  using T = typename P::T;
  static T a[16384], b[16384], c[16384];
  const T alpha[2] = {T(2), T(0)}, beta[2] = {T(3), T(0)};
  g_regions = {{"A", a, sizeof a}, {"B", b, sizeof b}, {"C", c, sizeof c},
               {"BUF", g_scratch, sizeof g_scratch}};
  g_alpha = alpha;
  g_beta = beta;
  g_log.clear();
  qvn::gemm_front<P>(s.ta, s.tb, &s.m, &s.n, &s.k, alpha, a, &s.lda, b, &s.ldb, beta, c, &s.ldc);
  return g_log;
}

using calls = std::vector<std::string>;

struct world {
  int32_t cpu = 5;
  int32_t threads = 1;
  bool alloc_fails = false;
};
void set(world w) {
  g_cpu = w.cpu;
  g_threads = w.threads;
  g_alloc_fails = w.alloc_fails;
}

// ---- shapes every precision shares ---------------------------------------------------------
template <class P>
void common_routes(const char* which) {
  SCOPED_TRACE(which);
  set({});
  EXPECT_EQ(route<P>({"N", "N", 0, 5, 5, 5, 5, 5}), calls{});
  EXPECT_EQ(route<P>({"N", "N", 5, 0, 5, 5, 5, 5}), calls{});
  EXPECT_EQ(route<P>({"N", "N", -1, 5, 5, 5, 5, 5}), calls{});
  EXPECT_EQ(route<P>({"N", "N", 3, 4, 0, 3, 1, 3}),
            calls{"dispatch NN 3 4 0 alpha A+0 3 B+0 1 beta C+0 3"});
  // One row of C: op(A) is a row of A (stride lda for N, 1 for T).
  EXPECT_EQ(route<P>({"N", "N", 1, 4, 6, 2, 7, 3}),
            calls{"gemv T 6 4 alpha B+0 7 A+0 2 beta C+0 3"});
  EXPECT_EQ(route<P>({"t", "t", 1, 4, 6, 6, 4, 3}),
            calls{"gemv N 4 6 alpha B+0 4 A+0 1 beta C+0 3"});
  EXPECT_EQ(route<P>({"N", "N", 1, 1, 6, 1, 6, 1}),
            calls{"gemv T 6 1 alpha B+0 6 A+0 1 beta C+0 1"});
  // One column of C (stride 1): op(B) a column of B (stride 1 for N, ldb for T).
  EXPECT_EQ(route<P>({"N", "N", 5, 1, 6, 5, 6, 9}),
            calls{"gemv N 5 6 alpha A+0 5 B+0 1 beta C+0 1"});
  EXPECT_EQ(route<P>({"T", "T", 5, 1, 6, 6, 3, 9}),
            calls{"gemv T 6 5 alpha A+0 6 B+0 3 beta C+0 1"});
  EXPECT_EQ(route<P>({"N", "T", 5, 4, 6, 5, 4, 5}),
            calls{"dispatch NT 5 4 6 alpha A+0 5 B+0 4 beta C+0 5"});
  // K = 1: x is op(A)'s column (stride 1 for N, lda else), y op(B)'s row.
  EXPECT_EQ(route<P>({"N", "N", 5, 4, 1, 5, 1, 5}),
            calls{"rank1 NN 5 4 alpha A+0 1 B+0 1 beta C+0 5"});
  EXPECT_EQ(route<P>({"T", "T", 64, 4, 1, 100, 4, 64}),
            calls{"rank1 TT 64 4 alpha A+0 100 B+0 1 beta C+0 64"});
}

TEST(GemmFront, SharedRoutes) {
  common_routes<S>("S");
  common_routes<D>("D");
  common_routes<C>("C");
  common_routes<Z>("Z");
}

// A strided rank-1 column longer than 64 elements goes through a 128-byte
// aligned scratch of m elements (freed after the kernel); without a buffer
// the kernel reads the column strided.
template <class P>
void scratch_routes(const char* which, uint64_t bytes_of_65, int64_t ew) {
  SCOPED_TRACE(which);
  set({});
  const std::string n = P::name;
  EXPECT_EQ(route<P>({"T", "N", 65, 4, 1, 100, 1, 65}),
            (calls{"alloc " + std::to_string(bytes_of_65) + " 128", "null? " + n,
                   "copy 65 A+0 100 BUF+0 1", "rank1 TN 65 4 alpha BUF+0 1 B+0 1 beta C+0 65",
                   "free BUF+0"}));
  set({5, 1, true});
  EXPECT_EQ(route<P>({"T", "N", 65, 4, 1, 100, 1, 65}),
            (calls{"alloc " + std::to_string(bytes_of_65) + " 128", "null? " + n,
                   "rank1 TN 65 4 alpha A+0 100 B+0 1 beta C+0 65"}));
  set({});
  EXPECT_EQ(route<P>({"N", "N", 200, 4, 1, 200, 1, 200}),
            calls{"rank1 NN 200 4 alpha A+0 1 B+0 1 beta C+0 200"});
  (void)ew;
}

TEST(GemmFront, RankOneScratchCopy) {
  scratch_routes<S>("S", 260, 1);
  scratch_routes<D>("D", 520, 1);
  scratch_routes<C>("C", 520, 2);
  scratch_routes<Z>("Z", 1040, 2);
}

// The many-core row rule of the real precisions: transb N, a few rows, lda
// small or a multiple of the rule's size, ldc small, ldb a multiple; the
// processor type is asked only when the shape qualifies.
template <class P>
void row_rule(const char* which, int64_t r, int64_t ld) {
  SCOPED_TRACE(which);
  set({6});
  const int64_t m = r - 3;
  calls want;
  for (int64_t i = 0; i < m; ++i)
    want.push_back("gemv T 300 40 alpha B+0 " + std::to_string(2 * ld) + " A+" + std::to_string(i) +
                   " " + std::to_string(m) + " beta C+" + std::to_string(i) + " " +
                   std::to_string(m));
  want.insert(want.begin(), "cpu?");
  EXPECT_EQ(route<P>({"N", "N", m, 40, 300, m, 2 * ld, m}), want);
  // transa T: row i of op(A) is column i of A, stride 1.
  calls want_t = {"cpu?"};
  for (int64_t i = 0; i < 2; ++i)
    want_t.push_back("gemv T 300 40 alpha B+0 " + std::to_string(ld) + " A+" +
                     std::to_string(i * ld) + " 1 beta C+" + std::to_string(i) + " 2");
  EXPECT_EQ(route<P>({"T", "N", 2, 40, 300, ld, ld, 2}), want_t);
  // n == 1 is not tested: the series takes it too.
  EXPECT_EQ(route<P>({"N", "N", 2, 1, 300, 2, ld, 2}),
            (calls{"cpu?", "gemv T 300 1 alpha B+0 " + std::to_string(ld) + " A+0 2 beta C+0 2",
                   "gemv T 300 1 alpha B+0 " + std::to_string(ld) + " A+1 2 beta C+1 2"}));
  const std::string d = "dispatch NN " + std::to_string(m) + " 40 300 alpha A+0 ";
  // ldb not a multiple, ldc too large, lda neither small nor a multiple,
  // too many rows, transb not N, another processor: the dispatcher.
  EXPECT_EQ(route<P>({"N", "N", m, 40, 300, m, ld - 12, m}),
            calls{d + std::to_string(m) + " B+0 " + std::to_string(ld - 12) + " beta C+0 " +
                  std::to_string(m)});
  EXPECT_EQ(route<P>({"N", "N", m, 40, 300, m, ld, r}),
            calls{d + std::to_string(m) + " B+0 " + std::to_string(ld) + " beta C+0 " +
                  std::to_string(r)});
  EXPECT_EQ(route<P>({"N", "N", m, 40, 300, r + 1, ld, m}),
            calls{d + std::to_string(r + 1) + " B+0 " + std::to_string(ld) + " beta C+0 " +
                  std::to_string(m)});
  EXPECT_EQ(route<P>({"N", "N", r, 40, 300, r, ld, r - 1}).size(), 1u);
  EXPECT_EQ(route<P>({"N", "T", m, 40, 300, m, ld, m}).size(), 1u);
  set({5});
  EXPECT_EQ(route<P>({"N", "N", m, 40, 300, m, ld, m}),
            (calls{"cpu?", d + std::to_string(m) + " B+0 " + std::to_string(ld) + " beta C+0 " +
                               std::to_string(m)}));
  // A small ldb never qualifies (0 would be a multiple; 8 is not).
  set({6});
  EXPECT_EQ(route<P>({"N", "N", 2, 3, 4, 2, 4, 2}),
            calls{"dispatch NN 2 3 4 alpha A+0 2 B+0 4 beta C+0 2"});
}

TEST(GemmFront, ManyCoreRowRule) {
  row_rule<D>("D", 8, 256);
  row_rule<S>("S", 16, 512);
  // The complex front ends have no such rule and never ask.
  set({6});
  EXPECT_EQ(route<C>({"N", "N", 5, 40, 300, 5, 512, 5}),
            calls{"dispatch NN 5 40 300 alpha A+0 5 B+0 512 beta C+0 5"});
  EXPECT_EQ(route<Z>({"N", "N", 5, 40, 300, 5, 256, 5}),
            calls{"dispatch NN 5 40 300 alpha A+0 5 B+0 256 beta C+0 5"});
}

// The many-core example of the design with DGEMM's numbers: five DGEMV("T")
// calls, one per row; ldb 500 or ldc 8 reach the dispatcher.
TEST(GemmFront, ManyCoreWorkedExample) {
  set({6});
  EXPECT_EQ(route<D>({"N", "N", 5, 40, 300, 5, 512, 5}),
            (calls{"cpu?", "gemv T 300 40 alpha B+0 512 A+0 5 beta C+0 5",
                   "gemv T 300 40 alpha B+0 512 A+1 5 beta C+1 5",
                   "gemv T 300 40 alpha B+0 512 A+2 5 beta C+2 5",
                   "gemv T 300 40 alpha B+0 512 A+3 5 beta C+3 5",
                   "gemv T 300 40 alpha B+0 512 A+4 5 beta C+4 5"}));
  EXPECT_EQ(route<D>({"N", "N", 5, 40, 300, 5, 500, 5}),
            calls{"dispatch NN 5 40 300 alpha A+0 5 B+0 500 beta C+0 5"});
  EXPECT_EQ(route<D>({"N", "N", 5, 40, 300, 5, 512, 8}),
            calls{"dispatch NN 5 40 300 alpha A+0 5 B+0 512 beta C+0 8"});
}

// SGEMM on an avx processor with one thread: transa N, transb T, n >= 50,
// k >= 130, m < 8: GEMVs over K blocks of 100, beta in the first block only.
TEST(GemmFront, SgemmAvxBlockedSeries) {
  set({4, 1});
  calls want = {"cpu?", "threads?"};
  for (int i = 0; i < 4; ++i)
    want.push_back("gemv N 50 100 alpha B+0 50 A+" + std::to_string(i) + " 4 beta C+" +
                   std::to_string(i) + " 4");
  for (int i = 0; i < 4; ++i)
    want.push_back("gemv N 50 30 alpha B+5000 50 A+" + std::to_string(400 + i) + " 4 1 C+" +
                   std::to_string(i) + " 4");
  EXPECT_EQ(route<S>({"N", "T", 4, 50, 130, 4, 50, 4}), want);

  // k = 250: blocks 100, 100, 50.
  const calls r250 = route<S>({"N", "t", 2, 60, 250, 2, 60, 2});
  ASSERT_EQ(r250.size(), 8u);
  EXPECT_EQ(r250[4], "gemv N 60 100 alpha B+6000 60 A+200 2 1 C+0 2");
  EXPECT_EQ(r250[6], "gemv N 60 50 alpha B+12000 60 A+400 2 1 C+0 2");

  const std::string d = "dispatch NT 4 ";
  EXPECT_EQ(route<S>({"N", "T", 4, 49, 130, 4, 49, 4}),
            calls{d + "49 130 alpha A+0 4 B+0 49 beta C+0 4"});
  EXPECT_EQ(route<S>({"N", "T", 4, 50, 129, 4, 50, 4}),
            calls{d + "50 129 alpha A+0 4 B+0 50 beta C+0 4"});
  EXPECT_EQ(route<S>({"N", "T", 8, 50, 130, 8, 50, 8}),
            calls{"dispatch NT 8 50 130 alpha A+0 8 B+0 50 beta C+0 8"});
  set({4, 2});
  EXPECT_EQ(route<S>({"N", "T", 4, 50, 130, 4, 50, 4}),
            (calls{"cpu?", "threads?", d + "50 130 alpha A+0 4 B+0 50 beta C+0 4"}));
  set({5, 1});
  EXPECT_EQ(route<S>({"N", "T", 4, 50, 130, 4, 50, 4}),
            (calls{"cpu?", d + "50 130 alpha A+0 4 B+0 50 beta C+0 4"}));
  // The letter must be T itself: C takes the ordinary roads.
  set({4, 1});
  EXPECT_EQ(route<S>({"N", "C", 4, 50, 130, 4, 50, 4}),
            calls{"dispatch NC 4 50 130 alpha A+0 4 B+0 50 beta C+0 4"});
  // DGEMM has no such rule.
  EXPECT_EQ(route<D>({"N", "T", 4, 50, 130, 4, 50, 4}),
            calls{"dispatch NT 4 50 130 alpha A+0 4 B+0 50 beta C+0 4"});
}

// Complex precisions: a C letter allows only the rank-1 kernels (K = 1, the
// letters passed on for the kernels to conjugate) or the dispatcher, whatever
// the shape; offsets count floats/doubles (two per element).
TEST(GemmFront, ComplexConjugateLetters) {
  set({});
  for (int z = 0; z < 2; ++z) {
    auto r = [&](const shape& s) { return z ? route<Z>(s) : route<C>(s); };
    EXPECT_EQ(r({"C", "N", 1, 4, 6, 6, 6, 1}),
              calls{"dispatch CN 1 4 6 alpha A+0 6 B+0 6 beta C+0 1"});
    EXPECT_EQ(r({"N", "c", 5, 1, 6, 5, 1, 5}),
              calls{"dispatch Nc 5 1 6 alpha A+0 5 B+0 1 beta C+0 5"});
    EXPECT_EQ(r({"C", "C", 4, 4, 0, 1, 4, 4}),
              calls{"dispatch CC 4 4 0 alpha A+0 1 B+0 4 beta C+0 4"});
    EXPECT_EQ(r({"c", "N", 1, 4, 1, 1, 1, 1}),
              calls{"rank1 cN 1 4 alpha A+0 1 B+0 1 beta C+0 1"});
    EXPECT_EQ(r({"N", "C", 3, 1, 1, 3, 1, 3}),
              calls{"rank1 NC 3 1 alpha A+0 1 B+0 1 beta C+0 3"});
    // Without a C letter the shortcuts hold; the T letter reads rows.
    EXPECT_EQ(r({"T", "N", 1, 4, 6, 6, 6, 1}),
              calls{"gemv T 6 4 alpha B+0 6 A+0 1 beta C+0 1"});
  }
  // Offsets in scalars: row i of op(A) at A + 2i for the complex row routes
  // of the scratch copy.
  set({});
  EXPECT_EQ(route<Z>({"C", "N", 70, 2, 1, 3, 1, 70}),
            (calls{"alloc 1120 128", "null? ZGEMM", "copy 70 A+0 3 BUF+0 1",
                   "rank1 CN 70 2 alpha BUF+0 1 B+0 1 beta C+0 70", "free BUF+0"}));
}

}  // namespace

}  // namespace test_gemm_front
