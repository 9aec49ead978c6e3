// The vsmul rows: vsMul beside a plain product loop compiled here for the
// same instruction sets, timed alternately call by call, and checked element
// by element against the loop and against the exact product rounded once.
#include "vml_rows.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qvn_bench {
namespace {

using vsmul_fn = void (*)(const int n, const float* a, const float* b, float* r);

// The peer: what a careful user would write instead of calling vsMul, each
// copy compiled with the flags of one target (the compiler vectorises it at
// the build's optimisation level; -ffp-contract=off is the project's
// default, and a product has nothing to contract anyway). No restrict: r may
// be a, as it may for vsMul, and the compiler's overlap test lets an exact
// overlap through to the vector loop.
#define QVN_BENCH_PRODUCT_LOOP(NAME, TARGET)                                                 \
  __attribute__((target(TARGET))) void NAME(const int n, const float* a, const float* b,    \
                                            float* r) {                                      \
    for (int i = 0; i < n; ++i) r[i] = a[i] * b[i];                                          \
  }

QVN_BENCH_PRODUCT_LOOP(product_loop_sse2, "sse2")
QVN_BENCH_PRODUCT_LOOP(product_loop_ssse3, "ssse3")
QVN_BENCH_PRODUCT_LOOP(product_loop_sse42, "sse4.2,popcnt")
QVN_BENCH_PRODUCT_LOOP(product_loop_avx, "avx")
QVN_BENCH_PRODUCT_LOOP(product_loop_avx2, "avx2,fma,bmi,bmi2")
QVN_BENCH_PRODUCT_LOOP(product_loop_avx512,
                       "avx512f,avx512dq,avx512bw,avx512vl,avx2,fma,bmi,bmi2")
QVN_BENCH_PRODUCT_LOOP(product_loop_avx512_tkr, "avx512f,avx512cd,avx2,fma,bmi,bmi2")

#undef QVN_BENCH_PRODUCT_LOOP

struct loop_class {
  const char* name;
  vsmul_fn fn;
};
constexpr loop_class k_loops[] = {
    {"sse2", product_loop_sse2},     {"ssse3", product_loop_ssse3},
    {"sse4.2", product_loop_sse42},  {"avx", product_loop_avx},
    {"avx2", product_loop_avx2},     {"avx512", product_loop_avx512},
    {"avx512_tkr", product_loop_avx512_tkr},
};

// Deterministic bits: every child and every run sees the same inputs.
struct rng {
  uint64_t state;
  uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint32_t below(uint32_t n) { return uint32_t((next() >> 32) % n); }
};

float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// The same bits, or both NaN (which NaN a product returns is not fixed).
bool same(float x, float y) {
  return bits_of(x) == bits_of(y) || (std::isnan(x) && std::isnan(y));
}

// The product rounded once: the double product of two floats is exact (48
// significant bits, exponents far inside double's range), and the conversion
// rounds it to nearest, denormal results included.
float exact_product(float a, float b) { return float(double(a) * double(b)); }

// Operands for the check: zeros of both signs, denormals, the extremes,
// infinities and NaNs against arbitrary bit patterns, and pairs whose
// products land among the denormals (rounding there is the easiest to get
// wrong) or next to the overflow threshold.
void special_operands(size_t n, uint64_t seed, float* a, float* b) {
  static const uint32_t table[] = {
      0x00000000u, 0x80000000u,              // +0, -0
      0x00000001u, 0x80000001u, 0x007FFFFFu,  // denormals: the smallest, the largest
      0x00400000u, 0x00000123u,
      0x00800000u, 0x80800000u,              // the smallest normals
      0x7F7FFFFFu, 0xFF7FFFFFu,              // the largest finite
      0x7F800000u, 0xFF800000u,              // infinities
      0x7FC00000u, 0xFFC01234u, 0x7F800001u,  // quiet and signalling NaNs
      0x3F800000u, 0xBF800000u, 0x3F000000u,  // 1, -1, 0.5
  };
  constexpr uint32_t table_size = sizeof table / sizeof table[0];
  rng r{seed};
  auto random_bits = [&] { return from_bits(uint32_t(r.next() >> 32)); };
  auto from_table = [&] { return from_bits(table[r.below(table_size)]); };
  // A random significand and sign with the given exponent.
  auto scaled = [&](int e) {
    const float m = 1.0f + float(r.below(1u << 23)) * 0x1.0p-23f;
    return std::ldexp(r.below(2) ? -m : m, e);
  };
  for (size_t i = 0; i < n; ++i) {
    switch (r.below(6)) {
      case 0: a[i] = random_bits(); b[i] = random_bits(); break;
      case 1: a[i] = from_table(); b[i] = random_bits(); break;
      case 2: a[i] = random_bits(); b[i] = from_table(); break;
      case 3: a[i] = from_table(); b[i] = from_table(); break;
      case 4: {  // exponents adding up to -151 .. -123: denormal products
        const int ea = -int(r.below(100)) - 20;
        a[i] = scaled(ea);
        b[i] = scaled(-151 + int(r.below(29)) - ea);
        break;
      }
      default: {  // exponents adding up to 125 .. 128: near and past overflow
        const int ea = int(r.below(100));
        a[i] = scaled(ea);
        b[i] = scaled(125 + int(r.below(4)) - ea);
      }
    }
  }
}

// Operands for the timing: a of magnitude in [0.5, 2), b within 2^-5 of 1,
// so products stay normal even after the up to 1000 products in place that
// one timed sample makes (a denormal product would time the processor's
// microcode assists instead; the multiplier's speed does not depend on the
// values otherwise).
void timing_operands(size_t n, uint64_t seed, float* a, float* b) {
  rng r{seed};
  for (size_t i = 0; i < n; ++i) {
    const float x = 1.0f + float(r.below(1u << 23)) * 0x1.0p-23f;
    const float y = 1.0f + (float(r.below(1u << 23)) * 0x1.0p-23f - 0.5f) * 0x1.0p-4f;
    a[i] = r.below(2) ? -x : 0.5f * x;
    b[i] = r.below(2) ? y : -y;
  }
}


// Differences between two results, and between each and the expected one.
struct tally {
  size_t ours_off = 0, loop_off = 0, disagree = 0, checked = 0;
  void add(size_t n, const float* expected, const float* ours, const float* loop) {
    for (size_t i = 0; i < n; ++i) {
      const float e = expected[i];
      if (ours && !same(ours[i], e)) ++ours_off;
      if (loop && !same(loop[i], e)) ++loop_off;
      if (ours && loop && !same(ours[i], loop[i])) ++disagree;
    }
    checked += n;
  }
};

// One call, in place (x becomes x * b) or into r.
void call(vsmul_fn f, bool in_place, int n, const float* a, const float* b, float* r) {
  if (in_place)
    f(n, r, b, r);
  else
    f(n, a, b, r);
}

outcome run_vsmul(const shape& s, void* ours_p, void* peer_p, const timing_plan& plan) {
  outcome o;
  const vsmul_fn ours = reinterpret_cast<vsmul_fn>(ours_p);
  const vsmul_fn loop = reinterpret_cast<vsmul_fn>(peer_p);
  const int n = int(s.m);
  const size_t len = size_t(n);
  const bool in_place = s.in_place;
  buffer<float> a(len), b(len), r_ours(len), r_loop(len), expected(len);

  // The check call of each side, which is also its warm-up (the first vsMul
  // of a process picks its column; the first stores fault the pages in).
  tally t;
  special_operands(len, 0x9E3779B97F4A7C15ull ^ (len * 1000003u), a.p, b.p);
  if (in_place) {
    std::memcpy(r_ours.p, a.p, len * sizeof(float));
    std::memcpy(r_loop.p, a.p, len * sizeof(float));
  }
  if (ours) call(ours, in_place, n, a.p, b.p, r_ours.p);
  if (loop) call(loop, in_place, n, a.p, b.p, r_loop.p);
  for (size_t i = 0; i < len; ++i) expected.p[i] = exact_product(a.p[i], b.p[i]);
  t.add(len, expected.p, ours ? r_ours.p : nullptr, loop ? r_loop.p : nullptr);

  // Timed samples of about 10^6 elements (`inner` calls), a few hundred
  // microseconds: the clock's own cost is lost in them, and a best of a
  // few hundred samples spans enough time to see past other work on the
  // machine. In place, every sample starts again from a (untimed), so at
  // most `inner` products pile up on an element.
  timing_operands(len, 0xD1B54A32D192ED03ull ^ len, a.p, b.p);
  const int inner = n >= 1000000 ? 1 : n <= 1000 ? 1000 : 1000000 / n;
  double best_ours = 1e300, best_loop = 1e300;
  int reps = 0;
  const double start = now_seconds();
  for (;;) {
    for (int side = 0; side < 2; ++side) {
      const bool do_ours = ((reps + side) % 2) == 0;
      const vsmul_fn f = do_ours ? ours : loop;
      if (!f) continue;
      float* r = do_ours ? r_ours.p : r_loop.p;
      if (in_place) std::memcpy(r, a.p, len * sizeof(float));
      const double t0 = now_seconds();
      for (int k = 0; k < inner; ++k) call(f, in_place, n, a.p, b.p, r);
      const double dt = now_seconds() - t0;
      double& best = do_ours ? best_ours : best_loop;
      if (dt < best) best = dt;
    }
    ++reps;
    if (reps >= plan.max_reps || now_seconds() - start >= plan.budget) break;
  }
  o.reps = reps;

  // The last sample's results: in place, each element has been multiplied
  // by its b `inner` times, every product rounded once.
  for (size_t i = 0; i < len; ++i) {
    float e = in_place ? a.p[i] : exact_product(a.p[i], b.p[i]);
    for (int k = 0; in_place && k < inner; ++k) e = exact_product(e, b.p[i]);
    expected.p[i] = e;
  }
  t.add(len, expected.p, ours ? r_ours.p : nullptr, loop ? r_loop.p : nullptr);

  const double elements = double(n) * double(inner);
  if (ours) {
    o.ours_gflops = elements / best_ours * 1e-9;
    o.ours_ref = double(t.ours_off);
  }
  if (loop) {
    o.peer_gflops = elements / best_loop * 1e-9;
    o.peer_ref = double(t.loop_off);
  }
  if (ours && loop) o.agree = double(t.disagree);
  o.tol_ref = double(t.checked);
  return o;
}

double vsmul_elements(const shape& s) { return double(s.m); }

}  // namespace

const std::vector<std::string> k_vml_shapes = {"1000", "10000", "100000", "1000000",
                                               "1000000:inplace"};
const std::vector<std::string> k_vml_quick_shapes = {"1000", "100000", "100000:inplace"};

const std::vector<routine>& vml_routines() {
  static const std::vector<routine> list = {
      {"vsmul", "vsMul", run_vsmul, vsmul_elements},
  };
  return list;
}

bool is_vml_routine(const routine* r) {
  for (const routine& v : vml_routines())
    if (&v == r) return true;
  return false;
}

bool parse_vml_shape(const std::string& text, shape* s) {
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p || errno != 0 || v < 1 || v > INT_MAX) return false;
  const std::string rest = end;
  if (!rest.empty() && rest != ":inplace" && rest[0] != 'x') return false;
  *s = {v, 1, 1};
  s->in_place = rest == ":inplace";
  return true;
}

std::string vml_shape_text(const shape& s) {
  return std::to_string(s.m) + (s.in_place ? ":inplace" : "");
}

int vml_column_of_code(int code) {
  switch (code) {
    case 0: return 0;  // generic
    case 1: return 1;  // generic, as for another vendor or a reproducible branch
    case 2: return 3;  // SSSE3
    case 3: return 5;  // SSE4.2
    case 4: return 6;  // AVX
    case 5:
    case 6: return 7;  // AVX2 (the many-core code runs the avx2 target)
    case 7: return 9;  // AVX-512
    case 8: return 8;  // many-core AVX-512
    default: return -1;
  }
}

const char* vml_loop_class_of_code(int code) {
  switch (code) {
    case 0:
    case 1: return "sse2";
    case 2: return "ssse3";
    case 3: return "sse4.2";
    case 4: return "avx";
    case 5:
    case 6: return "avx2";
    case 7: return "avx512";
    case 8: return "avx512_tkr";
    default: return nullptr;
  }
}

void* vml_loop_of_class(const std::string& cls) {
  for (const loop_class& l : k_loops)
    if (cls == l.name) return reinterpret_cast<void*>(l.fn);
  return nullptr;
}

std::string vml_check_text(const outcome& o, bool* bad) {
  std::string out;
  const long long checked = (long long)o.tol_ref;
  auto add = [&](const char* what, double count) {
    if (!(count > 0)) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s%s in %lld of %lld", out.empty() ? "" : "; ", what,
                  (long long)count, checked);
    out += buf;
    *bad = true;
  };
  add("ours != loop", o.agree);
  add("ours != exact", o.ours_ref);
  add("loop != exact", o.peer_ref);
  return out.empty() ? "ok" : out;
}

}  // namespace qvn_bench
