// The packing of a CTRSM diagonal block for the avx solve micro-kernels:
// the triangle of op(A) in solve order, conjugated for op C, with the
// reciprocal of each diagonal entry in place of the entry (none stored for
// a unit diagonal). Each needed element of A is read once and the packed
// block is written once, front to back, in the order the kernels read it.
#include <cstring>

#include "blas3/c/avx/ctrsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace {

inline bool letter_is(const char* c, char up) { return (*c & ~0x20) == up; }

inline float flip_sign(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  u ^= 0x80000000u;
  std::memcpy(&x, &u, 4);
  return x;
}

// 1 / (a + bi) in double: numerator (1, 0)*(a, -b) as (a*1 + b*0, a*0 - b*1),
// denominator a*a + b*b, each quotient rounded once to single. For op C the
// element enters as (a - 0, 0 - b), formed in single.
inline void reciprocal(const float* d, bool cj, float* out) {
  float fa = d[0], fb = d[1];
  if (cj) {
    fa = fa - 0.0f;
    fb = 0.0f - fb;
  }
  const double a = fa, b = fb;
  const double nr = a * 1.0 + b * 0.0, ni = a * 0.0 - b * 1.0;
  const double den = a * a + b * b;
  out[0] = static_cast<float>(nr / den);
  out[1] = static_cast<float>(ni / den);
}

// G: positions per group (4 left, 2 right).
template <int G>
void pack(bool left, const char* uplo, const char* op, const char* diag, const int64_t* n_,
          const float* a, const int64_t* lda_, float* out) {
  const bool upper = !letter_is(uplo, 'L');
  const bool tr = letter_is(op, 'T'), cj = letter_is(op, 'C'), nt = !tr && !cj;
  const bool nonunit = letter_is(diag, 'N');
  const int64_t n = *n_, lda = *lda_, n1 = n - 1;
  const bool op_upper = upper == nt;
  const bool forward = left ? !op_upper : op_upper;
  auto row = [&](int64_t pos) { return forward ? pos : n1 - pos; };
  // op(A)(i, k) as stored; conjugated for op C.
  auto opa = [&](int64_t i, int64_t k, float* o) {
    const float* e = nt ? a + 2 * (i + k * lda) : a + 2 * (k + i * lda);
    o[0] = e[0];
    o[1] = cj ? flip_sign(e[1]) : e[1];
  };
  // Left: op(A)(row i, row j); right: op(A)(column j, column i).
  auto c = [&](int64_t i, int64_t j) {
    if (left)
      opa(row(i), row(j), out);
    else
      opa(row(j), row(i), out);
    out += 2;
  };
  auto r = [&](int64_t i) {
    const int64_t k = row(i);
    reciprocal(a + 2 * (k + k * lda), cj, out);
    out += 2;
  };
  const int64_t groups = n / G;
  for (int64_t g = 0; g < groups; ++g) {
    const int64_t p0 = G * g;
    for (int64_t j = 0; j < p0; ++j)
      for (int t = 0; t < G; ++t) c(p0 + t, j);
    for (int t = 0; t < G; ++t) {
      for (int k = 0; k < t; ++k) c(p0 + t, p0 + k);
      if (nonunit) r(p0 + t);
    }
  }
  for (int64_t i = G * groups; i < n; ++i) {
    for (int64_t j = 0; j < i; ++j) c(i, j);
    if (nonunit) r(i);
  }
}

}  // namespace

void ctrsm_pack_diag_inv_left_avx(const char*, const char* uplo, const char* op, const char* diag,
                                  const int64_t* n, const float* a, const int64_t* lda,
                                  float* packed) {
  pack<4>(true, uplo, op, diag, n, a, lda, packed);
}

void ctrsm_pack_diag_inv_right_avx(const char*, const char* uplo, const char* op,
                                   const char* diag, const int64_t* n, const float* a,
                                   const int64_t* lda, float* packed) {
  pack<2>(false, uplo, op, diag, n, a, lda, packed);
}

QVN_TARGET_NS_END
