// SLAMCH, DLAMCH: machine parameters of single and double precision, by letter.
// SLABAD, SLAISNAN, SISNAN, ssign_value, dsign_value, double_to_int_trunc,
// SLAPY2, SLASSQ, snrm2_generic: the scalar helpers the LAPACK code shares.
//
// Arguments: by address; CMACH is a character whose first byte selects the
// value (either case; whole words such as "Epsilon" work by their first
// letter). The scaled sums take (N, X, INCX) with INCX >= 1.
// INFO: none of these routines reports an error. An unknown CMACH gives 0.
//
// The machine parameters are constants of the build, never probed at run
// time: callers' thresholds then agree on every processor.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "lapack/lapack.h"

namespace qvn {

namespace {

// The values by letter (looked up through k_lamch_index below).
struct lamch_row {
  char letter;
  float s;
  double d;
};

constexpr lamch_row k_lamch[] = {
    {'E', 0x1p-24f, 0x1p-53},
    {'S', 0x1p-126f, 0x1p-1022},
    {'B', 2.0f, 2.0},
    {'P', 0x1p-23f, 0x1p-52},
    {'N', 24.0f, 53.0},
    {'R', 1.0f, 1.0},
    {'M', -125.0f, -1021.0},
    {'U', 0x1p-126f, 0x1p-1022},
    {'L', 128.0f, 1024.0},
    {'O', 0x1.fffffep127f, 0x1.fffffffffffffp1023},
    {'A', 0x1p-42f, 0x1p-340},
    {'I', 0x1p42f, 0x1p340},
    {'F', 0x1p-51f, 0x1p-484},
    {'X', 0x1p51f, 0x1p484},
    // 2^(53/8) rounded to double; single precision's eps^(-1/8) is exactly 8.
    {'T', 8.0f, 98.70149282610821},
};

// Row of each letter in k_lamch, by (letter & 0x1F) (upper and lower case
// alike), -1 for letters that name nothing. The callers ask inside their
// sweeps (rotation generators, complex divisions), so this is a look-up
// rather than a search.
struct lamch_index {
  int8_t row[32];
  constexpr lamch_index() : row{} {
    for (int i = 0; i < 32; ++i) row[i] = -1;
    for (int r = 0; r < static_cast<int>(sizeof k_lamch / sizeof k_lamch[0]); ++r)
      row[k_lamch[r].letter & 0x1F] = static_cast<int8_t>(r);
  }
};
constexpr lamch_index k_lamch_index{};

const lamch_row* lamch_find(const char* cmach) {
  const unsigned char b = static_cast<unsigned char>(cmach[0]);
  // Only letters: 0x40-0x5F and 0x60-0x7F with bit 5 cleared give 'A'..'Z'
  // (and a few symbols, which name nothing).
  if ((b & 0xC0) != 0x40) return nullptr;
  const int r = k_lamch_index.row[b & 0x1F];
  return r < 0 ? nullptr : &k_lamch[r];
}

float fabs_bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u &= 0x7FFFFFFFu;
  std::memcpy(&x, &u, 4);
  return x;
}
float flip_sign(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u ^= 0x80000000u;
  std::memcpy(&x, &u, 4);
  return x;
}
double fabs_bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  u &= 0x7FFFFFFFFFFFFFFFull;
  std::memcpy(&x, &u, 8);
  return x;
}
double flip_sign(double x) {
  uint64_t u;
  std::memcpy(&u, &x, 8);
  u ^= 0x8000000000000000ull;
  std::memcpy(&x, &u, 8);
  return x;
}

template <class T>
T sign_transfer(T a, T b) {
  if (b < T(0)) return a <= T(0) ? a : flip_sign(a);
  return fabs_bits(a);
}

}  // namespace

float SLAMCH(const char* cmach, int64_t) {
  const lamch_row* r = lamch_find(cmach);
  return r ? r->s : 0.0f;
}

double DLAMCH(const char* cmach, int64_t) {
  const lamch_row* r = lamch_find(cmach);
  return r ? r->d : 0.0;
}

void SLABAD(float* small, float* large) {
  if (std::log10(static_cast<double>(*large)) > 2000.0) {
    *small = std::sqrt(*small);
    *large = std::sqrt(*large);
  }
}

int64_t SLAISNAN(const float* a, const float* b) {
  // An unordered comparison: volatile keeps it from being folded when a and
  // b are the same object.
  const volatile float x = *a;
  const volatile float y = *b;
  return x != y ? 1 : 0;
}

int64_t SISNAN(const float* x) { return SLAISNAN(x, x); }

float ssign_value(const float* a, const float* b) { return sign_transfer(*a, *b); }
double dsign_value(const double* a, const double* b) { return sign_transfer(*a, *b); }

int32_t double_to_int_trunc(const double* x) {
  // The processor's truncating conversion gives the most negative value for
  // a NaN or anything out of range; C++ leaves those undefined, so test.
  const double v = *x;
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float SLAPY2(const float* x, const float* y) {
  // The comparisons below carry a NaN Y into the result but would drop a
  // NaN X; a NaN input must never give a number.
  if (SISNAN(x)) return *x;
  const float xa = fabs_bits(*x);
  const float ya = fabs_bits(*y);
  const float w = xa > ya ? xa : ya;
  const float z = xa < ya ? xa : ya;
  if (z == 0.0f) return w;
  float q = z / w;
  q = q * q;
  q = q + 1.0f;
  q = std::sqrt(q);
  return w * q;
}

void SLASSQ(const int64_t* n, const float* x, const int64_t* incx, float* scale, float* sumsq) {
  const int64_t cnt = *n;
  if (cnt < 1) return;
  const int64_t inc = *incx;
  float s = *scale;
  float q = *sumsq;
  for (int64_t k = 0; k < cnt; ++k) {
    const float a = fabs_bits(x[k * inc]);
    if (a > 0.0f || SISNAN(&a)) {
      if (a > s) {
        float r = s / a;
        r = r * r;
        q = r * q;
        q = q + 1.0f;
        s = a;
      } else {
        float r = a / s;
        r = r * r;
        q = r + q;
      }
    }
  }
  *scale = s;
  *sumsq = q;
}

float snrm2_generic(const int64_t* n, const float* x, const int64_t* incx) {
  const int64_t cnt = *n;
  const int64_t inc = *incx;
  if (cnt < 1 || inc < 1) return 0.0f;
  if (cnt == 1) return fabs_bits(x[0]);
  float scale = 0.0f;
  float ssq = 1.0f;
  for (int64_t k = 0; k < cnt; ++k) {
    const float v = x[k * inc];
    if (v != 0.0f) {
      const float a = fabs_bits(v);
      if (a > scale) {
        float r = scale / a;
        r = r * r;
        ssq = ssq * r;
        ssq = ssq + 1.0f;
        scale = a;
      } else {
        float r = a / scale;
        r = r * r;
        ssq = ssq + r;
      }
    }
  }
  return std::sqrt(ssq) * scale;
}

}  // namespace qvn
