// Packing operations of the mc kernel object.
//
// Packed A: panels of 4 rows, `stride` elements apart; for each K index q
// the 4 row values at 4q..4q+3, each alpha times the source (one product,
// also for alpha 1); K padded with zero columns to a multiple of 4 and a
// short last panel completed with zero rows.
// Packed B: panels of 4 columns, `stride` elements apart; for each K index
// the 4 column values; K padded with zero rows. The last panel of a width
// w = n mod 4 is w wide in row 0; row 1 widens it to an even width (2 for a
// rest of 1 or 2, 4 for 3) with zero columns, because its kernels read B as
// pairs. B is copied bit for bit.
// The whole 4-row panels of A stored N are written by the row's
// whole-sliver packer (dgemm_pack_a_alpha.h) with aligned stores: the
// destination 16-byte aligned and the stride even, as the object's work
// areas and A strides always are. Everything else is written with
// unaligned stores.
#include <cstdarg>

#include "blas3/d/dgemm_pack_a_alpha.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

using l3::pad4;

// Writes panels [p0, ceil(m/4)) of the packed-A format from get(i, q).
template <class Get>
void write_a_panels(int64_t p0, int64_t m, int64_t k, double* dst, int64_t stride, Get get) {
  const int64_t kp = pad4(k);
  for (int64_t p = p0; 4 * p < m; ++p) {
    double* d = dst + p * stride;
    const int64_t rows = m - 4 * p < 4 ? m - 4 * p : 4;
    for (int64_t q = 0; q < k; ++q)
      for (int64_t r = 0; r < 4; ++r) d[4 * q + r] = r < rows ? get(4 * p + r, q) : 0.0;
    for (int64_t q = 4 * k; q < 4 * kp; ++q) d[q] = 0.0;
  }
}

// Writes the packed-B format of the row from get(q, j).
template <bool Row1, class Get>
void write_b_panels(int64_t k, int64_t n, double* dst, int64_t stride, Get get) {
  const int64_t kp = pad4(k);
  const int64_t full = n / 4, w = n % 4;
  for (int64_t jp = 0; jp < full; ++jp) {
    double* d = dst + jp * stride;
    for (int64_t q = 0; q < k; ++q)
      for (int64_t c = 0; c < 4; ++c) d[4 * q + c] = get(q, 4 * jp + c);
    for (int64_t q = 4 * k; q < 4 * kp; ++q) d[q] = 0.0;
  }
  if (w != 0) {
    const int64_t s = Row1 ? (w == 3 ? 4 : 2) : w;
    double* d = dst + full * stride;
    for (int64_t q = 0; q < k; ++q)
      for (int64_t c = 0; c < s; ++c) d[s * q + c] = c < w ? get(q, 4 * full + c) : 0.0;
    for (int64_t q = s * k; q < s * kp; ++q) d[q] = 0.0;
  }
}

// A stored N: the whole 4-row panels by the row's whole-sliver packer, the
// last 1 to 3 rows here.
template <dgemm_pack_a_alpha_sig* Full>
void pack_a_n(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda, double* dst,
              const int64_t* stride, const double* alpha) {
  const int64_t mm = *m, kk = *k, ld = *lda;
  if (mm <= 0 || kk <= 0) return;
  if (mm >= 4) Full(m, k, a, lda, dst, stride, alpha);
  const double al = *alpha;
  write_a_panels(mm / 4, mm, kk, dst, *stride,
                 [&](int64_t i, int64_t q) { return al * a[i + q * ld]; });
}

void pack_a_t(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda, double* dst,
              const int64_t* stride, const double* alpha) {
  const int64_t mm = *m, kk = *k, ld = *lda;
  if (mm <= 0 || kk <= 0) return;
  const double al = *alpha;
  write_a_panels(0, mm, kk, dst, *stride, [&](int64_t i, int64_t q) { return al * a[q + i * ld]; });
}

template <bool Trans, bool Row1>
void pack_b(const int64_t* k, const int64_t* n, const double* b, const int64_t* ldb, double* dst,
            const int64_t* stride) {
  const int64_t kk = *k, nn = *n, ld = *ldb;
  if (kk <= 0 || nn <= 0) return;
  write_b_panels<Row1>(kk, nn, dst, *stride, [&](int64_t q, int64_t j) {
    return Trans ? b[j + q * ld] : b[q + j * ld];
  });
}

inline bool letter_is(const char* t, char up) { return l3::letter(t) == up; }

// Position 10 (A side). Code 256: a complex A split into the planes real,
// imaginary and real + imaginary (after conjugation for letters other than
// N and T); code 4096: a real A copied into one plane.
template <bool Serves256>
int32_t pack_a_mixed(int32_t op, const char* trans, va_list ap) {
  if (op != l3::pack_op_real_with_complex && !(Serves256 && op == l3::pack_op_split_complex))
    return 1;
  (void)va_arg(ap, void*), (void)va_arg(ap, void*), (void)va_arg(ap, void*);
  const int64_t m = *va_arg(ap, const int64_t*), k = *va_arg(ap, const int64_t*);
  const double* a = va_arg(ap, const double*);
  const int64_t ld = *va_arg(ap, const int64_t*);
  double** planes = va_arg(ap, double**);
  const int64_t st = *va_arg(ap, const int64_t*);
  if (m <= 0 || k <= 0) return 0;
  const bool n = letter_is(trans, 'N');
  if (op == l3::pack_op_real_with_complex) {
    write_a_panels(0, m, k, planes[0], st,
                   [&](int64_t i, int64_t q) { return n ? a[i + q * ld] : a[q + i * ld]; });
    return 0;
  }
  const bool conj = !n && !letter_is(trans, 'T');
  auto at = [&](int64_t i, int64_t q) { return n ? a + 2 * i + ld * q : a + 2 * q + ld * i; };
  auto im = [&](int64_t i, int64_t q) { return conj ? -at(i, q)[1] : at(i, q)[1]; };
  write_a_panels(0, m, k, planes[0], st, [&](int64_t i, int64_t q) { return at(i, q)[0]; });
  write_a_panels(0, m, k, planes[1], st, im);
  write_a_panels(0, m, k, planes[2], st,
                 [&](int64_t i, int64_t q) { return at(i, q)[0] + im(i, q); });
  return 0;
}

// Position 11 (B side): a complex B. Code 256: planes real, imaginary and
// their sum; code 4096: real and imaginary parts of alpha*x. Letters other
// than N and T conjugate.
template <bool Serves256, bool Row1>
int32_t pack_b_mixed(int32_t op, const char* trans, va_list ap) {
  if (op != l3::pack_op_real_with_complex && !(Serves256 && op == l3::pack_op_split_complex))
    return 1;
  (void)va_arg(ap, void*), (void)va_arg(ap, void*), (void)va_arg(ap, void*);
  const int64_t k = *va_arg(ap, const int64_t*), n = *va_arg(ap, const int64_t*);
  const double* b = va_arg(ap, const double*);
  const int64_t ld = *va_arg(ap, const int64_t*);
  double** planes = va_arg(ap, double**);
  const int64_t st = *va_arg(ap, const int64_t*);
  const double* alpha = va_arg(ap, const double*);
  if (k <= 0 || n <= 0) return 0;
  const bool nt = letter_is(trans, 'N');
  const bool conj = !nt && !letter_is(trans, 'T');
  auto at = [&](int64_t q, int64_t j) { return nt ? b + 2 * q + ld * j : b + 2 * j + ld * q; };
  if (op == l3::pack_op_split_complex) {
    auto im = [&](int64_t q, int64_t j) { return conj ? -at(q, j)[1] : at(q, j)[1]; };
    write_b_panels<Row1>(k, n, planes[0], st, [&](int64_t q, int64_t j) { return at(q, j)[0]; });
    write_b_panels<Row1>(k, n, planes[1], st, im);
    write_b_panels<Row1>(k, n, planes[2], st,
                         [&](int64_t q, int64_t j) { return at(q, j)[0] + im(q, j); });
    return 0;
  }
  const double ar = alpha[0], ai = alpha[1];
  if (ar == 1.0 && ai == 0.0) {
    write_b_panels<Row1>(k, n, planes[0], st, [&](int64_t q, int64_t j) { return at(q, j)[0]; });
    write_b_panels<Row1>(k, n, planes[1], st,
                         [&](int64_t q, int64_t j) { return conj ? -at(q, j)[1] : at(q, j)[1]; });
    return 0;
  }
  write_b_panels<Row1>(k, n, planes[0], st, [&](int64_t q, int64_t j) {
    const double re = at(q, j)[0], x = at(q, j)[1];
    return conj ? re * ar + x * ai : re * ar - x * ai;
  });
  write_b_panels<Row1>(k, n, planes[1], st, [&](int64_t q, int64_t j) {
    const double re = at(q, j)[0], x = at(q, j)[1];
    return conj ? re * ai - x * ar : re * ai + x * ar;
  });
  return 0;
}

}  // namespace

void dl3_ko_pack_a_n_mc(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda,
                        double* dst, const int64_t* stride, const double* alpha) {
  pack_a_n<dgemm_pack_a_n_alpha_mc>(m, k, a, lda, dst, stride, alpha);
}
void dl3_ko_pack_a_n_alt_mc(const int64_t* m, const int64_t* k, const double* a,
                            const int64_t* lda, double* dst, const int64_t* stride,
                            const double* alpha) {
  pack_a_n<dgemm_pack_a_n_alpha_alt_mc>(m, k, a, lda, dst, stride, alpha);
}
void dl3_ko_pack_a_t_mc(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda,
                        double* dst, const int64_t* stride, const double* alpha) {
  pack_a_t(m, k, a, lda, dst, stride, alpha);
}
void dl3_ko_pack_a_t_alt_mc(const int64_t* m, const int64_t* k, const double* a,
                            const int64_t* lda, double* dst, const int64_t* stride,
                            const double* alpha) {
  pack_a_t(m, k, a, lda, dst, stride, alpha);
}

void dl3_ko_pack_b_n_mc(const int64_t* k, const int64_t* n, const double* b, const int64_t* ldb,
                        double* dst, const int64_t* stride, const double*) {
  pack_b<false, false>(k, n, b, ldb, dst, stride);
}
void dl3_ko_pack_b_t_mc(const int64_t* k, const int64_t* n, const double* b, const int64_t* ldb,
                        double* dst, const int64_t* stride, const double*) {
  pack_b<true, false>(k, n, b, ldb, dst, stride);
}
void dl3_ko_pack_b_n_alt_mc(const int64_t* k, const int64_t* n, const double* b,
                            const int64_t* ldb, double* dst, const int64_t* stride,
                            const double*) {
  pack_b<false, true>(k, n, b, ldb, dst, stride);
}
void dl3_ko_pack_b_t_alt_mc(const int64_t* k, const int64_t* n, const double* b,
                            const int64_t* ldb, double* dst, const int64_t* stride,
                            const double*) {
  pack_b<true, true>(k, n, b, ldb, dst, stride);
}

int32_t dl3_ko_pack_a_split_mc(int32_t op, const char* trans, ...) {
  va_list ap;
  va_start(ap, trans);
  const int32_t r = pack_a_mixed<true>(op, trans, ap);
  va_end(ap);
  return r;
}
int32_t dl3_ko_pack_a_mixed_alt_mc(int32_t op, const char* trans, ...) {
  va_list ap;
  va_start(ap, trans);
  const int32_t r = pack_a_mixed<false>(op, trans, ap);
  va_end(ap);
  return r;
}
int32_t dl3_ko_pack_b_split_mc(int32_t op, const char* trans, ...) {
  va_list ap;
  va_start(ap, trans);
  const int32_t r = pack_b_mixed<true, false>(op, trans, ap);
  va_end(ap);
  return r;
}
int32_t dl3_ko_pack_b_mixed_alt_mc(int32_t op, const char* trans, ...) {
  va_list ap;
  va_start(ap, trans);
  const int32_t r = pack_b_mixed<false, true>(op, trans, ap);
  va_end(ap);
  return r;
}

QVN_TARGET_NS_END
