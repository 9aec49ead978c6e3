// The values the A packs of the kernel objects store, written from their
// description: alpha*x with every product rounded, real part
// ar*xr - ai*xi, imaginary part ai*xr + ar*xi; for op C alpha*conj(x),
// ar*xr + ai*xi and ai*xr - ar*xi. And op(B) as copied (op C: the sign of
// each imaginary part flipped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ckobj_test {

// alpha*op(A) of an m by k block of op(A) (letter ta, X column-major, ld),
// as an m by kp column-major array whose columns k .. kp-1 are zero.
inline std::vector<float> alpha_op_a(char ta, int64_t m, int64_t k, int64_t kp, const float* x,
                                     int64_t ld, const float* alpha) {
  std::vector<float> r(static_cast<size_t>(2 * m * kp), 0.0f);
  const float ar = alpha[0], ai = alpha[1];
  for (int64_t p = 0; p < k; ++p)
    for (int64_t i = 0; i < m; ++i) {
      const float* e = ta == 'N' ? x + 2 * (i + p * ld) : x + 2 * (p + i * ld);
      const float xr = e[0], xi = e[1];
      float* d = r.data() + 2 * (i + p * m);
      if (ta == 'C') d[0] = ar * xr + ai * xi, d[1] = ai * xr - ar * xi;
      else d[0] = ar * xr - ai * xi, d[1] = ai * xr + ar * xi;
    }
  return r;
}

// op(B) of a k by n block as a kp by n column-major array, rows k .. kp-1 zero.
inline std::vector<float> op_b(char tb, int64_t k, int64_t n, int64_t kp, const float* x,
                               int64_t ld) {
  std::vector<float> r(static_cast<size_t>(2 * kp * n), 0.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t p = 0; p < k; ++p) {
      const float* e = tb == 'N' ? x + 2 * (p + j * ld) : x + 2 * (j + p * ld);
      r[2 * (p + j * kp)] = e[0];
      r[2 * (p + j * kp) + 1] = tb == 'C' ? -e[1] : e[1];
    }
  return r;
}

}  // namespace ckobj_test
