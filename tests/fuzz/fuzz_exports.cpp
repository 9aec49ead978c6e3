// libFuzzer harness over the library's exports: one table row per export.
//
// The input draws the scalar arguments (sizes, increments, leading
// dimensions near their minimum, option letters and codes including lower
// case and garbage, LWORK including queries and too small values, alpha and
// beta including zero, NaN and infinities), the harness allocates every
// operand of exactly the size those arguments imply, flush against an
// inaccessible page (ending at it or starting right after one), and calls the
// export. Inputs the export only reads are made read-only. A call whose
// arguments are bad gets only inaccessible pages for its arrays: it must
// report the first bad argument and touch nothing.
//
// After the call the harness checks what it can check cheaply for any
// arguments: the error text printed (or that nothing was printed), INFO, the
// pivots' range, that no element between the rows of a matrix, between the
// elements of a strided vector or in the triangle a routine must not use was
// written. Everything else (values) is the other suites' business. Any
// mismatch aborts, so libFuzzer keeps the input.
//
// QVN_FUZZ_EXPORT=<export> pins every input to that export (the per-export
// corpora are kept that way); without it the first byte picks the export.
// QVN_FUZZ_EXPORT=list prints the rows' exports.
// The library's printing goes into a buffer instead of standard output.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <sys/mman.h>

#include "entry/diag.h"
#include "qvn_custom_lumora.h"
#include "support/guard_pages.h"

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;
constexpr int32_t k_imax = std::numeric_limits<int32_t>::max();
constexpr int32_t k_imin = std::numeric_limits<int32_t>::min();

// ---- the input ---------------------------------------------------------------
struct input {
  const uint8_t* p;
  size_t left;
  uint8_t byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
};

// Sizes: mostly 0..70, sometimes negative or huge.
int32_t draw_size(input& in) {
  const uint8_t b = in.byte();
  static const int32_t odd[] = {-1, -2, -71, k_imin, k_imax, 1 << 16, 46341, 1 << 20};
  return b < 232 ? b % 71 : odd[b % 8];
}

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, k_imin), k_imax));
}

// A leading dimension around its minimum max(1, rows), including just below
// it, zero, negative and huge ones.
int32_t draw_ld(input& in, int32_t rows) {
  const uint8_t b = in.byte();
  const int64_t minimum = std::max<int64_t>(1, rows);
  static const int8_t delta[] = {0, 0, 0, 0, 0, 1, 1, 2, 3, 5, 8, 16, 33, -1, -1, -2};
  if (b < 240) return clamp32(minimum + delta[b % 16]);
  static const int32_t odd[] = {0, -1, k_imin, k_imax, 1, 2, 1 << 20, -7};
  return odd[b % 8];
}

int32_t draw_inc(input& in) {
  static const int32_t incs[] = {1, 1, 1, -1, -1, 2, -2, 3, -3, 0, 0, 5, -7, 1 << 20, k_imin, k_imax};
  return incs[in.byte() % 16];
}

// One of the valid letters (either case) most of the time, else garbage.
char draw_letter(input& in, const char* valid) {
  const uint8_t b = in.byte();
  if (b < 200) {
    const char c = valid[(b >> 1) % std::strlen(valid)];
    return (b & 1) ? static_cast<char>(c - 'A' + 'a') : c;
  }
  static const char odd[] = {'\0', ' ', 'X', 'x', '*', '1', '\xff', 'Z', 'B', 'E', 'R', 'Q'};
  return odd[b % sizeof odd];
}

// A CBLAS layout or transposition code: the valid ones, their neighbours
// and garbage.
int32_t draw_code(input& in, int32_t first, int32_t last) {
  const uint8_t b = in.byte();
  if (b < 216) return first + b % (last - first + 1);
  static const int32_t odd[] = {0, -1, k_imax, k_imin, 'N', 'T', 101, 102, 111, 112, 113, 110, 114, 100, 103, 1};
  const int32_t v = odd[b % 16];
  return v == 1 ? first - 1 : v;
}

template <class R> R draw_real_scalar(input& in) {
  static const double vals[] = {1.0, 0.0, -1.0, 0.5, 2.0, -3.25, 1e-300, 1e300,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), -0.0,
                                1.0, 0.0, 1.5, -0.75};
  return static_cast<R>(vals[in.byte() % 16]);
}
template <class T> T draw_scalar(input& in) {
  using R = typename T::value_type;
  const R re = draw_real_scalar<R>(in);
  return T(re, (in.byte() & 3) ? draw_real_scalar<R>(in) : R(0));
}

// LWORK around its minimum: queries, too small, the minimum, the optimum the
// export reported (optimal < 0: none) and a little more.
int32_t draw_lwork(input& in, int64_t minimum, int64_t optimal) {
  const uint8_t b = in.byte() % 16;
  switch (b) {
    case 0: case 1: return -1;
    case 2: return -2;
    case 3: return 0;
    case 4: return clamp32(minimum - 1);
    case 5: case 6: case 7: return clamp32(minimum);
    case 8: return clamp32(minimum + 1);
    case 9: return k_imin;
    default: return clamp32(optimal >= 0 ? optimal + (b - 10) : minimum + (b - 10) * 3);
  }
}

// ---- captured output -----------------------------------------------------------------
std::string g_out;

int capture_vprintf(const char* format, va_list ap) {
  char buf[2048];
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  if (n > 0) g_out.append(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
  return n;
}
void capture_flush() {}
int capture_vsnprintf(char* buffer, uint64_t size, const char* format, va_list ap) {
  return std::vsnprintf(buffer, static_cast<size_t>(size), format, ap);
}
int capture_vsscanf(const char* text, const char* format, va_list ap) { return std::vsscanf(text, format, ap); }
const qvn::crt_functions k_capture = {capture_vprintf, capture_flush, capture_vsnprintf, capture_vsscanf};
const qvn::crt_functions* capture_locator() { return &k_capture; }

// What was printed, without the verbose lines (verbose mode may be on).
std::string printed() {
  std::string kept;
  size_t at = 0;
  while (at < g_out.size()) {
    size_t end = g_out.find('\n', at);
    end = end == std::string::npos ? g_out.size() : end + 1;
    if (g_out.compare(at, 12, "QVN_VERBOSE ") != 0) kept.append(g_out, at, end - at);
    at = end;
  }
  return kept;
}

const char* g_export = "";
std::string g_call;  // the arguments, for the fault report

[[noreturn]] void fault(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::fprintf(stderr, "\nFUZZ FAULT in %s(%s): ", g_export, g_call.c_str());
  std::vfprintf(stderr, format, ap);
  std::fprintf(stderr, "\nprinted: \"%s\"\n", g_out.c_str());
  va_end(ap);
  std::abort();
}

void describe(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  g_call = buf;
}

// Rows marked so accept the routine name with or without the trailing blank
// of a six-character name.
bool g_either_name = false;

// The report a rejected call prints, or nothing (position 0). A name that
// the routine passes as six characters keeps its trailing blank ("SGESV ").
void expect_report(const char* name, int32_t position) {
  std::string want, other;
  if (position > 0) {
    const std::string head = "\nOrvex QVN ERROR: Parameter " + std::to_string(position) + " was incorrect on entry to ";
    want = head + name + ".\n";
    other = head + name + " .\n";
  }
  const std::string got = printed();
  if (got != want && !(g_either_name && got == other)) fault("expected the report \"%s\"", want.c_str());
}

// A matrix with a NaN or an infinity may make an inner routine of a driver
// refuse its scaling or balancing argument; such reports (and nothing else,
// never one naming the export) are allowed.
bool only_inner_reports(const char* name) {
  const std::string got = printed();
  const std::string head = "\nOrvex QVN ERROR: Parameter ";
  size_t at = 0;
  while (at < got.size()) {
    if (got.compare(at, head.size(), head) != 0) return false;
    const size_t end = got.find('\n', at + 1);
    if (end == std::string::npos) return false;
    const std::string line = got.substr(at, end + 1 - at);
    if (line.find(std::string("entry to ") + name) != std::string::npos) return false;
    at = end + 1;
  }
  return true;
}

template <class T>
bool any_non_finite(T& a, int64_t rows, int64_t cols, int64_t ld) {
  for (int64_t j = 0; j < cols; ++j)
    for (int64_t i = 0; i < rows; ++i) {
      const auto z = a[static_cast<size_t>(i + j * ld)];
      if (!std::isfinite(std::real(z)) || !std::isfinite(std::imag(z))) return true;
    }
  return false;
}

void expect_info(int32_t info, int32_t position, int32_t max_info) {
  if (position > 0 && info != -position) fault("INFO %d, expected %d", info, -position);
  if (position == 0 && (info < 0 || info > max_info)) fault("INFO %d outside 0..%d", info, max_info);
}

// ---- operands ------------------------------------------------------------------------------
bool g_at_end = true;

// Operands may take this much address space; a call whose arguments imply
// more is not made. Only what is filled (inputs) costs memory.
constexpr uint64_t k_max_bytes = uint64_t(1) << 31;
constexpr uint64_t k_max_filled = uint64_t(1) << 21;

// `count` elements of T against a guard page, or the inaccessible page when
// the call must not touch the operand.
template <class T>
struct operand {
  std::unique_ptr<qvn_test::guard_pages> g;
  T* p = nullptr;
  size_t n = 0;
  std::vector<T> before;

  static operand none() {
    operand o;
    o.p = static_cast<T*>(const_cast<void*>(qvn_test::no_access_page()));
    return o;
  }
  static operand of(uint64_t count) {
    operand o;
    o.g.reset(new qvn_test::guard_pages(count * sizeof(T)));
    if (!o.g->map) std::abort();
    o.n = count;
    o.p = g_at_end ? o.g->template ending<T>(count) : o.g->template starting<T>();
    return o;
  }
  T& operator[](size_t i) { return p[i]; }
  void read_only() const {
    if (g) mprotect(g->lo(), g->span, PROT_READ);
  }
  void keep() { before.assign(p, p + n); }
  bool same(size_t i) const { return std::memcmp(&p[i], &before[i], sizeof(T)) == 0; }
};

// The number of elements a (rows x cols, leading dimension ld) matrix or an
// (n, inc) vector occupies; UINT64_MAX when it cannot be had.
uint64_t matrix_count(int64_t ld, int64_t cols) {
  if (cols <= 0) return 0;
  return static_cast<uint64_t>(ld) * static_cast<uint64_t>(cols);
}
uint64_t vector_count(int64_t n, int64_t inc) {
  if (n <= 0) return 0;
  return 1 + static_cast<uint64_t>(n - 1) * static_cast<uint64_t>(std::llabs(inc));
}

template <class T> bool affordable(uint64_t count, bool filled) {
  return count <= k_max_bytes / sizeof(T) && (!filled || count <= k_max_filled / sizeof(T));
}

// ---- data ---------------------------------------------------------------------------------
template <class T> struct real_of { using type = T; };
template <class R> struct real_of<std::complex<R>> { using type = R; };
template <class T> using real_t = typename real_of<T>::type;
template <class T> constexpr bool is_cplx = !std::is_same<T, real_t<T>>::value;

template <class T> T make(double re, double im) {
  if constexpr (is_cplx<T>)
    return T(static_cast<real_t<T>>(re), static_cast<real_t<T>>(im));
  else
    return static_cast<T>(re);
}

// How the contents are drawn: random, zero, special values sprinkled in,
// small integers (often singular), or a dominant diagonal (well posed).
enum fill_mode { fill_random, fill_zero, fill_special, fill_integers, fill_dominant, fill_modes };

struct filler {
  uint64_t state;
  fill_mode mode;
  filler(input& in) : state(uint64_t(in.u32()) << 1 | 1), mode(static_cast<fill_mode>(in.byte() % fill_modes)) {}
  // xorshift: the operands can be large and libFuzzer wants many calls a
  // second, so no library distribution here.
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 32);
  }
  double uniform() { return static_cast<int32_t>(next()) * (1.0 / 2147483648.0); }
  double one() {
    switch (mode) {
      case fill_zero: return 0.0;
      case fill_integers: return static_cast<double>(static_cast<int>(next() % 5) - 2);
      case fill_special: {
        const uint32_t r = next() % 16;
        if (r == 0) return std::numeric_limits<double>::quiet_NaN();
        if (r == 1) return std::numeric_limits<double>::infinity();
        if (r == 2) return -std::numeric_limits<double>::infinity();
        if (r == 3) return 1e-310;
        if (r == 4) return 0.0;
        return uniform() * 1e30;
      }
      default: return uniform();
    }
  }
  template <class T> void vec(operand<T>& o) {
    for (size_t i = 0; i < o.n; ++i) o[i] = make<T>(one(), one());
  }
  // A matrix of `rows` with leading dimension ld; a dominant diagonal for
  // that mode (and Hermitian symmetry, so positive definite solves succeed).
  template <class T> void mat(operand<T>& o, int64_t rows, int64_t ld) {
    vec(o);
    if (mode != fill_dominant || ld <= 0) return;
    const int64_t cols = static_cast<int64_t>(o.n) / ld;
    for (int64_t j = 0; j < cols; ++j)
      for (int64_t i = 0; i < std::min(rows, j); ++i)
        o[i + j * ld] = make<T>(std::real(o[j + i * ld]), -std::imag(o[j + i * ld]));
    for (int64_t j = 0; j < std::min(rows, cols); ++j) o[j + j * ld] = make<T>(static_cast<double>(rows + 2), 0.0);
  }
};

// The elements between the rows of a matrix (rows ld - rows of every
// column) must be as they were.
template <class T> void expect_padding(const operand<T>& o, int64_t rows, int64_t ld, const char* what) {
  if (o.before.empty()) return;
  for (size_t k = 0; k < o.n; ++k)
    if (static_cast<int64_t>(k % static_cast<uint64_t>(ld)) >= rows && !o.same(k))
      fault("%s: element %zu between the rows written (rows %lld, ld %lld)", what, k,
            static_cast<long long>(rows), static_cast<long long>(ld));
}

// Elements of a strided vector's storage off its stride must be as they were.
template <class T> void expect_stride(const operand<T>& o, int64_t inc, const char* what) {
  if (o.before.empty() || inc == 0) return;
  const uint64_t step = static_cast<uint64_t>(std::llabs(inc));
  for (size_t k = 0; k < o.n; ++k)
    if (k % step != 0 && !o.same(k)) fault("%s: element %zu between the strides written", what, k);
}

// Zero increments make a huge count cheap in memory but not in time.
bool too_long(int32_t n, int32_t incx, int32_t incy = 1) { return n > (1 << 16) && (incx == 0 || incy == 0); }

// ---- level 1 -------------------------------------------------------------------------------
// X read only; Y written, the entries between its strides kept (copy), or
// read only too (dot).
template <class T, bool WritesY, class Call>
void xy_row(input& in, Call call) {
  const int32_t n = draw_size(in), incx = draw_inc(in), incy = draw_inc(in);
  const uint64_t nx = vector_count(n, incx), ny = vector_count(n, incy);
  if (!affordable<T>(nx, true) || !affordable<T>(ny, true) || too_long(n, incx, incy)) return;
  describe("n %d, incx %d, incy %d", n, incx, incy);
  filler f(in);
  auto x = n > 0 ? operand<T>::of(nx) : operand<T>::none();
  auto y = n > 0 ? operand<T>::of(ny) : operand<T>::none();
  f.vec(x);
  f.vec(y);
  if (WritesY) y.keep();
  x.read_only();
  if (!WritesY) y.read_only();
  call(n, x.p, incx, y.p, incy);
  expect_report("", 0);
  if (WritesY) expect_stride(y, incy, "Y");
}
template <class T, class Call>
void copy_row(input& in, Call call) { xy_row<T, true>(in, call); }
template <class T, class Call>
void dot_row(input& in, Call call) { xy_row<T, false>(in, call); }

template <class T, class Alpha, class Call>
void scal_row(input& in, Call call) {
  const int32_t n = draw_size(in), incx = draw_inc(in);
  const Alpha alpha = [&] {
    if constexpr (is_cplx<Alpha>)
      return draw_scalar<Alpha>(in);
    else
      return draw_real_scalar<Alpha>(in);
  }();
  const uint64_t nx = vector_count(n, incx);
  if (!affordable<T>(nx, true) || too_long(n, incx)) return;
  describe("n %d, incx %d, alpha %g", n, incx, static_cast<double>(std::real(alpha)));
  filler f(in);
  auto x = n > 0 ? operand<T>::of(nx) : operand<T>::none();
  f.vec(x);
  x.keep();
  call(n, alpha, x.p, incx);
  expect_report("", 0);
  expect_stride(x, incx, "X");
}

void vsmul_row(input& in) {
  const int32_t n = draw_size(in);
  if (!affordable<float>(static_cast<uint64_t>(std::max(n, 0)), true)) return;
  describe("n %d", n);
  filler f(in);
  auto a = n > 0 ? operand<float>::of(n) : operand<float>::none();
  auto b = n > 0 ? operand<float>::of(n) : operand<float>::none();
  auto r = n > 0 ? operand<float>::of(n) : operand<float>::none();
  f.vec(a);
  f.vec(b);
  a.read_only();
  b.read_only();
  vsMul(n, a.p, b.p, r.p);
  expect_report("vsMul", n < 0 ? 1 : 0);
}

// ---- GEMM ------------------------------------------------------------------------------------
// The first bad argument's CBLAS position, or 0.
int32_t gemm_bad(int32_t layout, int32_t ta, int32_t tb, int32_t m, int32_t n, int32_t k, int32_t lda,
                 int32_t ldb, int32_t ldc) {
  auto trans_ok = [](int32_t t) { return t == CblasNoTrans || t == CblasTrans || t == CblasConjTrans; };
  auto m1 = [](int32_t v) { return std::max(v, 1); };
  if (!trans_ok(ta)) return 2;
  if (!trans_ok(tb)) return 3;
  if (m < 0) return 4;
  if (n < 0) return 5;
  if (k < 0) return 6;
  const bool nota = ta == CblasNoTrans, notb = tb == CblasNoTrans;
  if (layout == CblasRowMajor) {
    if (lda < m1(nota ? k : m)) return 9;
    if (ldb < m1(notb ? n : k)) return 11;
    if (ldc < m1(n)) return 14;
    return 0;
  }
  if (layout == CblasColMajor) {
    if (lda < m1(nota ? m : k)) return 9;
    if (ldb < m1(notb ? k : n)) return 11;
    if (ldc < m1(m)) return 14;
    return 0;
  }
  return 1;
}

template <class T, class Scalar, class Call>
void gemm_row(input& in, const char* name, Call call) {
  const int32_t layout = draw_code(in, CblasRowMajor, CblasColMajor);
  const int32_t ta = draw_code(in, CblasNoTrans, CblasConjTrans), tb = draw_code(in, CblasNoTrans, CblasConjTrans);
  const int32_t m = draw_size(in), n = draw_size(in), k = draw_size(in);
  const bool row = layout == CblasRowMajor;
  const bool nota = ta == CblasNoTrans, notb = tb == CblasNoTrans;
  // Rows and columns of each operand as stored (a row-major matrix is
  // stored as its transpose).
  const int32_t a_rows = row ? (nota ? k : m) : (nota ? m : k), a_cols = row ? (nota ? m : k) : (nota ? k : m);
  const int32_t b_rows = row ? (notb ? n : k) : (notb ? k : n), b_cols = row ? (notb ? k : n) : (notb ? n : k);
  const int32_t c_rows = row ? n : m, c_cols = row ? m : n;
  const int32_t lda = draw_ld(in, a_rows), ldb = draw_ld(in, b_rows), ldc = draw_ld(in, c_rows);
  const Scalar alpha = [&] {
    if constexpr (is_cplx<Scalar>) return draw_scalar<Scalar>(in); else return draw_real_scalar<Scalar>(in);
  }();
  const Scalar beta = [&] {
    if constexpr (is_cplx<Scalar>) return draw_scalar<Scalar>(in); else return draw_real_scalar<Scalar>(in);
  }();
  const int32_t bad = gemm_bad(layout, ta, tb, m, n, k, lda, ldb, ldc);
  describe("layout %d, transa %d, transb %d, m %d, n %d, k %d, lda %d, ldb %d, ldc %d, alpha %g, beta %g",
           layout, ta, tb, m, n, k, lda, ldb, ldc, static_cast<double>(std::real(alpha)),
           static_cast<double>(std::real(beta)));
  if (bad) {
    auto none = operand<T>::none();
    call(layout, ta, tb, m, n, k, alpha, none.p, lda, none.p, ldb, beta, none.p, ldc);
    expect_report(name, bad);
    return;
  }
  const uint64_t na = matrix_count(lda, a_cols), nb = matrix_count(ldb, b_cols), nc = matrix_count(ldc, c_cols);
  if (!affordable<T>(na, true) || !affordable<T>(nb, true) || !affordable<T>(nc, true)) return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto b = operand<T>::of(nb);
  auto c = operand<T>::of(nc);
  f.mat(a, a_rows, lda);
  f.mat(b, b_rows, ldb);
  f.mat(c, c_rows, ldc);
  c.keep();
  a.read_only();
  b.read_only();
  call(layout, ta, tb, m, n, k, alpha, a.p, lda, b.p, ldb, beta, c.p, ldc);
  expect_report(name, 0);
  expect_padding(c, c_rows, ldc, "C");
}

// The CBLAS codes go in as plain integers, as a C caller's garbage would:
// through the entry's address with int parameters (same calling
// convention), so the harness itself never forms an enum value out of range.
template <class T, class S, class F>
void call_gemm(F f, int32_t layout, int32_t ta, int32_t tb, int32_t m, int32_t n, int32_t k, S alpha, T* a,
               int32_t lda, T* b, int32_t ldb, S beta, T* c, int32_t ldc) {
  if constexpr (is_cplx<S>) {
    using fn = void (*)(int, int, int, int, int, int, const void*, const void*, int, const void*, int,
                        const void*, void*, int);
    auto sc = operand<S>::of(2);
    sc[0] = alpha;
    sc[1] = beta;
    sc.read_only();
    reinterpret_cast<fn>(f)(layout, ta, tb, m, n, k, &sc[0], a, lda, b, ldb, &sc[1], c, ldc);
  } else {
    using fn = void (*)(int, int, int, int, int, int, S, const S*, int, const S*, int, S, S*, int);
    reinterpret_cast<fn>(f)(layout, ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  }
}

// ---- LAPACK ----------------------------------------------------------------------------------
int32_t max1(int64_t v) { return static_cast<int32_t>(std::max<int64_t>(v, 1)); }

void expect_pivots(const int32_t* ipiv, int64_t count, int64_t hi) {
  for (int64_t i = 0; i < count; ++i)
    if (ipiv[i] < 1 || ipiv[i] > hi) fault("pivot %lld is %d, outside 1..%lld", static_cast<long long>(i), ipiv[i], static_cast<long long>(hi));
}

template <class T, class Call>
void getrf_row(input& in, const char* name, Call call) {
  const int32_t m = draw_size(in), n = draw_size(in), lda = draw_ld(in, m);
  int32_t bad = m < 0 ? 1 : n < 0 ? 2 : lda < max1(m) ? 4 : 0;
  describe("m %d, n %d, lda %d", m, n, lda);
  int32_t info = 12345;
  if (bad) {
    auto none = operand<T>::none();
    call(&m, &n, none.p, &lda, reinterpret_cast<int32_t*>(none.p), &info);
    expect_report(name, bad);
    expect_info(info, bad, 0);
    return;
  }
  const uint64_t na = matrix_count(lda, n);
  const int64_t mn = std::min(m, n);
  if (!affordable<T>(na, true)) return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto ipiv = mn > 0 ? operand<int32_t>::of(mn) : operand<int32_t>::none();
  f.mat(a, m, lda);
  a.keep();
  call(&m, &n, a.p, &lda, ipiv.p, &info);
  expect_report(name, 0);
  expect_info(info, 0, static_cast<int32_t>(mn));
  expect_padding(a, m, lda, "A");
  expect_pivots(ipiv.p, mn, m);
}

template <class T, class Call>
void gesv_row(input& in, const char* name, Call call) {
  const int32_t n = draw_size(in), nrhs = draw_size(in), lda = draw_ld(in, n), ldb = draw_ld(in, n);
  const int32_t bad = n < 0 ? 1 : nrhs < 0 ? 2 : lda < max1(n) ? 4 : ldb < max1(n) ? 7 : 0;
  describe("n %d, nrhs %d, lda %d, ldb %d", n, nrhs, lda, ldb);
  int32_t info = 12345;
  if (bad) {
    auto none = operand<T>::none();
    call(&n, &nrhs, none.p, &lda, reinterpret_cast<int32_t*>(none.p), none.p, &ldb, &info);
    expect_report(name, bad);
    expect_info(info, bad, 0);
    return;
  }
  const uint64_t na = matrix_count(lda, n), nb = matrix_count(ldb, nrhs);
  if (!affordable<T>(na, true) || !affordable<T>(nb, true)) return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto b = operand<T>::of(nb);
  auto ipiv = n > 0 ? operand<int32_t>::of(n) : operand<int32_t>::none();
  f.mat(a, n, lda);
  f.vec(b);
  a.keep();
  b.keep();
  call(&n, &nrhs, a.p, &lda, ipiv.p, b.p, &ldb, &info);
  expect_report(name, 0);
  expect_info(info, 0, n);
  expect_padding(a, n, lda, "A");
  expect_padding(b, n, ldb, "B");
  expect_pivots(ipiv.p, n, n);
}

template <class T, class Call>
void getri_row(input& in, const char* name, Call call) {
  const int32_t n = draw_size(in), lda = draw_ld(in, n);
  // The optimum the export reports for this n, when the draw wants it.
  int64_t optimal = -1;
  const bool ask = in.byte() & 1;
  if (ask && n >= 0 && lda >= max1(n)) {
    auto none = operand<T>::none();
    T w{};
    const int32_t query = -1;
    int32_t info = 0;
    call(&n, none.p, &lda, reinterpret_cast<int32_t*>(none.p), &w, &query, &info);
    if (info == 0) optimal = static_cast<int64_t>(std::real(w));
    g_out.clear();
  }
  const int32_t lwork = draw_lwork(in, max1(n), optimal);
  const bool query = lwork == -1;
  const int32_t bad = n < 0 ? 1 : lda < max1(n) ? 3 : (lwork < max1(n) && !query) ? 6 : 0;
  describe("n %d, lda %d, lwork %d", n, lda, lwork);
  int32_t info = 12345;
  if (bad || query) {
    // A query reads neither A nor the pivots and writes WORK(1) only.
    auto none = operand<T>::none();
    auto work = bad ? operand<T>::none() : operand<T>::of(1);
    call(&n, none.p, &lda, reinterpret_cast<int32_t*>(none.p), work.p, &lwork, &info);
    expect_report(name, bad);
    expect_info(info, bad, 0);
    if (!bad && !(std::real(work[0]) >= max1(n))) fault("query answered %g", static_cast<double>(std::real(work[0])));
    return;
  }
  const uint64_t na = matrix_count(lda, n);
  if (!affordable<T>(na, true) || !affordable<T>(static_cast<uint64_t>(lwork), false)) return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto ipiv = n > 0 ? operand<int32_t>::of(n) : operand<int32_t>::none();
  auto work = operand<T>::of(static_cast<uint64_t>(lwork));
  f.mat(a, n, lda);
  // Pivots as a factorisation leaves them: row i swapped with one at or
  // below it.
  for (int32_t i = 0; i < n; ++i) ipiv[i] = i + 1 + static_cast<int32_t>(f.next() % static_cast<uint32_t>(n - i));
  a.keep();
  ipiv.read_only();
  call(&n, a.p, &lda, ipiv.p, work.p, &lwork, &info);
  expect_report(name, 0);
  expect_info(info, 0, n);
  expect_padding(a, n, lda, "A");
}

template <class T, class Call>
void posv_row(input& in, const char* name, Call call) {
  const char uplo = draw_letter(in, "UL");
  const int32_t n = draw_size(in), nrhs = draw_size(in), lda = draw_ld(in, n), ldb = draw_ld(in, n);
  const bool upper = uplo == 'U' || uplo == 'u', lower = uplo == 'L' || uplo == 'l';
  const int32_t bad = !(upper || lower) ? 1 : n < 0 ? 2 : nrhs < 0 ? 3 : lda < max1(n) ? 5 : ldb < max1(n) ? 7 : 0;
  describe("uplo '%c' (%d), n %d, nrhs %d, lda %d, ldb %d", uplo, uplo, n, nrhs, lda, ldb);
  int32_t info = 12345;
  if (bad) {
    auto none = operand<T>::none();
    call(&uplo, &n, &nrhs, none.p, &lda, none.p, &ldb, &info);
    expect_report(name, bad);
    expect_info(info, bad, 0);
    return;
  }
  const uint64_t na = matrix_count(lda, n), nb = matrix_count(ldb, nrhs);
  if (!affordable<T>(na, true) || !affordable<T>(nb, true)) return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto b = operand<T>::of(nb);
  f.mat(a, n, lda);
  f.vec(b);
  a.keep();
  b.keep();
  call(&uplo, &n, &nrhs, a.p, &lda, b.p, &ldb, &info);
  expect_report(name, 0);
  expect_info(info, 0, n);
  expect_padding(a, n, lda, "A");
  expect_padding(b, n, ldb, "B");
  // The triangle the routine was not given stays as it was.
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      if ((upper ? i > j : i < j) && !a.same(static_cast<size_t>(i + j * lda)))
        fault("A(%lld, %lld) outside the %s triangle written", static_cast<long long>(i), static_cast<long long>(j), upper ? "upper" : "lower");
}

bool is_letter(char c, char l) { return c == l || c == l - 'A' + 'a'; }

template <class T, class Call>
void gesvd_row(input& in, const char* name, Call call) {
  using R = real_t<T>;
  const char jobu = draw_letter(in, "ASON"), jobvt = draw_letter(in, "ASON");
  const int32_t m = draw_size(in), n = draw_size(in);
  const int32_t mn = std::max(0, std::min(m, n));
  const bool u_as = is_letter(jobu, 'A') || is_letter(jobu, 'S');
  const int32_t lda = draw_ld(in, m), ldu = draw_ld(in, u_as ? m : 1),
                ldvt = draw_ld(in, is_letter(jobvt, 'A') ? n : is_letter(jobvt, 'S') ? mn : 1);
  auto job_ok = [](char c) { return is_letter(c, 'A') || is_letter(c, 'S') || is_letter(c, 'O') || is_letter(c, 'N'); };
  // The documented minimum; each path's own minimum lies between 5*min(M, N)
  // (the bidiagonal iteration's share, in every path) and it, so a workspace
  // in between may be refused or used. An empty matrix needs one element.
  const int64_t lower = std::max<int64_t>(1, 5 * int64_t(mn));
  const int64_t minimum =
      mn == 0 ? 1 : std::max<int64_t>({1, 3 * int64_t(mn) + std::max(m, n), 5 * int64_t(mn)});
  const int32_t lwork = draw_lwork(in, minimum, -1);
  const bool query = lwork == -1;
  int32_t bad = !job_ok(jobu) ? 1
                : (!job_ok(jobvt) || (is_letter(jobu, 'O') && is_letter(jobvt, 'O'))) ? 2
                : m < 0 ? 3 : n < 0 ? 4 : lda < max1(m) ? 6
                : (ldu < 1 || (u_as && ldu < m)) ? 9
                : (ldvt < 1 || (is_letter(jobvt, 'A') && ldvt < n) || (is_letter(jobvt, 'S') && ldvt < mn)) ? 11
                : (lwork < lower && !query) ? 13 : 0;
  const bool maybe_short = !bad && !query && lwork < minimum;
  describe("jobu '%c' (%d), jobvt '%c' (%d), m %d, n %d, lda %d, ldu %d, ldvt %d, lwork %d", jobu, jobu,
           jobvt, jobvt, m, n, lda, ldu, ldvt, lwork);
  int32_t info = 12345;
  if (bad || query) {
    auto none = operand<T>::none();
    // WORK has at least one element (LWORK = 0 included): a short workspace
    // is refused after WORK(1) receives the size it needs.
    auto work = bad && bad != 13 ? operand<T>::none()
                                 : operand<T>::of(static_cast<uint64_t>(std::max(1, lwork)));
    call(&jobu, &jobvt, &m, &n, none.p, &lda, reinterpret_cast<R*>(none.p), none.p, &ldu, none.p, &ldvt, work.p, &lwork, &info);
    expect_report(name, bad);
    expect_info(info, bad, 0);
    if (!bad && !(work[0] >= lower)) fault("query answered %g", static_cast<double>(work[0]));
    return;
  }
  const int64_t u_cols = is_letter(jobu, 'A') ? m : is_letter(jobu, 'S') ? mn : 0;
  const int64_t vt_cols = (is_letter(jobvt, 'A') || is_letter(jobvt, 'S')) ? n : 0;
  const uint64_t na = matrix_count(lda, n), nu = matrix_count(ldu, u_cols), nvt = matrix_count(ldvt, vt_cols);
  if (!affordable<T>(na, true) || !affordable<T>(nu, true) || !affordable<T>(nvt, true) ||
      !affordable<T>(static_cast<uint64_t>(lwork), false))
    return;
  filler f(in);
  auto a = operand<T>::of(na);
  auto s = mn > 0 ? operand<R>::of(mn) : operand<R>::none();
  auto u = u_cols > 0 ? operand<T>::of(nu) : operand<T>::none();
  auto vt = vt_cols > 0 ? operand<T>::of(nvt) : operand<T>::none();
  auto work = operand<T>::of(static_cast<uint64_t>(lwork));
  f.mat(a, m, lda);
  f.vec(u);
  f.vec(vt);
  a.keep();
  u.keep();
  vt.keep();
  const bool odd = any_non_finite(a, m, n, lda);
  call(&jobu, &jobvt, &m, &n, a.p, &lda, s.p, u.p, &ldu, vt.p, &ldvt, work.p, &lwork, &info);
  if (maybe_short && info == -13) {
    expect_report(name, 13);
    return;
  }
  if (!(odd && only_inner_reports(name))) expect_report(name, 0);
  expect_info(info, 0, mn);
  expect_padding(a, m, lda, "A");
  expect_padding(u, m, ldu, "U");
  expect_padding(vt, is_letter(jobvt, 'A') ? n : mn, ldvt, "VT");
}

void ssyev_row(input& in) {
  const char jobz = draw_letter(in, "NV"), uplo = draw_letter(in, "UL");
  const int32_t n = draw_size(in), lda = draw_ld(in, n);
  const int64_t minimum = std::max<int64_t>(1, 3 * int64_t(n) - 1);
  const int32_t lwork = draw_lwork(in, minimum, -1);
  const bool query = lwork == -1;
  const bool jobz_ok = is_letter(jobz, 'N') || is_letter(jobz, 'V');
  const bool upper = is_letter(uplo, 'U');
  const int32_t bad = !jobz_ok ? 1 : !(upper || is_letter(uplo, 'L')) ? 2 : n < 0 ? 3 : lda < max1(n) ? 5
                      : (lwork < minimum && !query) ? 8 : 0;
  describe("jobz '%c' (%d), uplo '%c' (%d), n %d, lda %d, lwork %d", jobz, jobz, uplo, uplo, n, lda, lwork);
  int32_t info = 12345;
  if (bad || query) {
    auto none = operand<float>::none();
    auto work = bad ? operand<float>::none() : operand<float>::of(1);
    ssyev_(&jobz, &uplo, &n, none.p, &lda, none.p, work.p, &lwork, &info);
    expect_report("SSYEV", bad);
    expect_info(info, bad, 0);
    if (!bad && !(work[0] >= minimum)) fault("query answered %g", static_cast<double>(work[0]));
    return;
  }
  const uint64_t na = matrix_count(lda, n);
  if (!affordable<float>(na, true) || !affordable<float>(static_cast<uint64_t>(lwork), false)) return;
  filler f(in);
  auto a = operand<float>::of(na);
  auto w = n > 0 ? operand<float>::of(n) : operand<float>::none();
  auto work = operand<float>::of(static_cast<uint64_t>(lwork));
  f.mat(a, n, lda);
  a.keep();
  ssyev_(&jobz, &uplo, &n, a.p, &lda, w.p, work.p, &lwork, &info);
  expect_report("SSYEV", 0);
  expect_info(info, 0, n);
  expect_padding(a, n, lda, "A");
  // Without vectors the triangle not given is not the routine's to use.
  if (!is_letter(jobz, 'V'))
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i)
        if ((upper ? i > j : i < j) && !a.same(static_cast<size_t>(i + j * lda)))
          fault("A(%lld, %lld) outside the given triangle written", static_cast<long long>(i), static_cast<long long>(j));
}

void cgeev_row(input& in) {
  const char jobvl = draw_letter(in, "NV"), jobvr = draw_letter(in, "NV");
  const int32_t n = draw_size(in), lda = draw_ld(in, n);
  const bool wl = is_letter(jobvl, 'V'), wr = is_letter(jobvr, 'V');
  const int32_t ldvl = draw_ld(in, wl ? n : 1), ldvr = draw_ld(in, wr ? n : 1);
  const int64_t minimum = std::max<int64_t>(1, 2 * int64_t(n));
  const int32_t lwork = draw_lwork(in, minimum, -1);
  const bool query = lwork == -1;
  const int32_t bad = !(wl || is_letter(jobvl, 'N')) ? 1 : !(wr || is_letter(jobvr, 'N')) ? 2 : n < 0 ? 3
                      : lda < max1(n) ? 5 : (ldvl < 1 || (wl && ldvl < n)) ? 8 : (ldvr < 1 || (wr && ldvr < n)) ? 10
                      : (lwork < minimum && !query) ? 12 : 0;
  describe("jobvl '%c' (%d), jobvr '%c' (%d), n %d, lda %d, ldvl %d, ldvr %d, lwork %d", jobvl, jobvl, jobvr,
           jobvr, n, lda, ldvl, ldvr, lwork);
  int32_t info = 12345;
  if (bad || query) {
    auto none = operand<cf>::none();
    // WORK has at least one element (LWORK = 0 included): a short workspace
    // is refused after WORK(1) receives the size it needs.
    auto work = bad && bad != 12 ? operand<cf>::none()
                                 : operand<cf>::of(static_cast<uint64_t>(std::max(1, lwork)));
    cgeev_(&jobvl, &jobvr, &n, none.p, &lda, none.p, none.p, &ldvl, none.p, &ldvr, work.p, &lwork,
           reinterpret_cast<float*>(none.p), &info);
    expect_report("CGEEV", bad);
    expect_info(info, bad, 0);
    if (!bad && !(work[0].real() >= minimum)) fault("query answered %g", static_cast<double>(work[0].real()));
    return;
  }
  const uint64_t na = matrix_count(lda, n), nl = wl ? matrix_count(ldvl, n) : 0, nr = wr ? matrix_count(ldvr, n) : 0;
  if (!affordable<cf>(na, true) || !affordable<cf>(nl, true) || !affordable<cf>(nr, true) ||
      !affordable<cf>(static_cast<uint64_t>(lwork), false))
    return;
  filler f(in);
  auto a = operand<cf>::of(na);
  auto w = n > 0 ? operand<cf>::of(n) : operand<cf>::none();
  auto vl = nl > 0 ? operand<cf>::of(nl) : operand<cf>::none();
  auto vr = nr > 0 ? operand<cf>::of(nr) : operand<cf>::none();
  auto work = operand<cf>::of(static_cast<uint64_t>(lwork));
  auto rwork = operand<float>::of(static_cast<uint64_t>(std::max(1, 2 * n)));
  f.mat(a, n, lda);
  f.vec(vl);
  f.vec(vr);
  vl.keep();
  vr.keep();
  const bool odd = any_non_finite(a, n, n, lda);
  cgeev_(&jobvl, &jobvr, &n, a.p, &lda, w.p, vl.p, &ldvl, vr.p, &ldvr, work.p, &lwork, rwork.p, &info);
  if (!(odd && only_inner_reports("CGEEV"))) expect_report("CGEEV", 0);
  expect_info(info, 0, n);
  expect_padding(vl, n, ldvl, "VL");
  expect_padding(vr, n, ldvr, "VR");
}

// ---- the table --------------------------------------------------------------------------------
struct row {
  const char* name;
  void (*run)(input&);
};

#define QVN_ROW(name, ...) {#name, [](input& in) { __VA_ARGS__; }}
// Rows whose reports may name the routine with or without a trailing blank.
#define QVN_EITHER_NAME_ROW(name, ...) {#name, [](input& in) { g_either_name = true; __VA_ARGS__; }}

const row k_rows[] = {
    QVN_ROW(cblas_scopy, copy_row<float>(in, cblas_scopy)),
    QVN_ROW(cblas_ccopy, copy_row<cf>(in, [](int n, const cf* x, int ix, cf* y, int iy) { cblas_ccopy(n, x, ix, y, iy); })),
    QVN_ROW(cblas_sdot, dot_row<float>(in, cblas_sdot)),
    QVN_ROW(cblas_cdotc_sub, dot_row<cf>(in, [](int n, const cf* x, int ix, const cf* y, int iy) {
              auto r = operand<cf>::of(1);
              cblas_cdotc_sub(n, x, ix, y, iy, r.p);
            })),
    QVN_ROW(cblas_cdotu_sub, dot_row<cf>(in, [](int n, const cf* x, int ix, const cf* y, int iy) {
              auto r = operand<cf>::of(1);
              cblas_cdotu_sub(n, x, ix, y, iy, r.p);
            })),
    QVN_ROW(cblas_sscal, (scal_row<float, float>(in, cblas_sscal))),
    QVN_ROW(cblas_dscal, (scal_row<double, double>(in, cblas_dscal))),
    QVN_ROW(cblas_cscal, (scal_row<cf, cf>(in, [](int n, cf alpha, cf* x, int inc) {
              auto a = operand<cf>::of(1);
              a[0] = alpha;
              a.read_only();
              cblas_cscal(n, a.p, x, inc);
            }))),
    QVN_ROW(cblas_sgemm, (gemm_row<float, float>(in, "cblas_sgemm", [](auto... v) { call_gemm(cblas_sgemm, v...); }))),
    QVN_ROW(cblas_dgemm, (gemm_row<double, double>(in, "cblas_dgemm", [](auto... v) { call_gemm(cblas_dgemm, v...); }))),
    QVN_ROW(cblas_cgemm, (gemm_row<cf, cf>(in, "cblas_cgemm", [](auto... v) { call_gemm(cblas_cgemm, v...); }))),
    QVN_ROW(cblas_zgemm, (gemm_row<cd, cd>(in, "cblas_zgemm", [](auto... v) { call_gemm(cblas_zgemm, v...); }))),
    QVN_ROW(sgetrf_, getrf_row<float>(in, "SGETRF", sgetrf_)),
    QVN_ROW(dgetrf_, getrf_row<double>(in, "DGETRF", dgetrf_)),
    QVN_ROW(cgetrf_, getrf_row<cf>(in, "CGETRF", cgetrf_)),
    QVN_ROW(sgetri_, getri_row<float>(in, "SGETRI", sgetri_)),
    QVN_ROW(dgetri_, getri_row<double>(in, "DGETRI", dgetri_)),
    QVN_ROW(cgetri_, getri_row<cf>(in, "CGETRI", cgetri_)),
    QVN_ROW(sgesv_, gesv_row<float>(in, "SGESV ", sgesv_)),
    QVN_ROW(cgesv_, gesv_row<cf>(in, "CGESV ", cgesv_)),
    QVN_ROW(sposv_, posv_row<float>(in, "SPOSV ", sposv_)),
    QVN_ROW(cposv_, posv_row<cf>(in, "CPOSV ", cposv_)),
    QVN_ROW(vsMul, vsmul_row(in)),
    QVN_EITHER_NAME_ROW(sgesvd_, gesvd_row<float>(in, "SGESVD", sgesvd_)),
    QVN_EITHER_NAME_ROW(dgesvd_, gesvd_row<double>(in, "DGESVD", dgesvd_)),
    QVN_EITHER_NAME_ROW(ssyev_, ssyev_row(in)),
    QVN_EITHER_NAME_ROW(cgeev_, cgeev_row(in)),
};
constexpr int k_row_count = sizeof k_rows / sizeof k_rows[0];

const row* g_pinned = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvn::crt_locator_set(capture_locator);
  const char* want = std::getenv("QVN_FUZZ_EXPORT");
  if (want && std::strcmp(want, "list") == 0) {
    for (const row& r : k_rows) std::printf("%s\n", r.name);
    std::exit(0);
  }
  if (want && *want) {
    for (const row& r : k_rows)
      if (std::strcmp(r.name, want) == 0) g_pinned = &r;
    if (!g_pinned) {
      std::fprintf(stderr, "QVN_FUZZ_EXPORT: no export named %s in the harness\n", want);
      std::exit(2);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input in{data, size};
  const row* r = g_pinned;
  if (!r) r = &k_rows[in.byte() % k_row_count];
  g_export = r->name;
  g_at_end = (in.byte() & 1) == 0;
  g_out.clear();
  g_call.clear();
  g_either_name = false;
  r->run(in);
  return 0;
}
