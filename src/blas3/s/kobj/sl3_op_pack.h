// The op-code slots op10 (A side) and op11 (B side) of the single-precision
// kernel objects, one body per side over the row's panel layouts
// (sl3_pack_body.h).
//
// Op code 4096, every row: op10 copies a real op(A) bit for bit into one
// set; op11 splits alpha*op(B) of a single-complex B into a set of real
// parts and a set of imaginary parts (for letter C alpha times the
// conjugate), copying bits when alpha is exactly 1 + 0i.
// Op code 256, mc row 0 only: both sides split a single-complex operand
// into real parts, imaginary parts (negated for letter C) and their sums,
// without alpha.
// Any other code: 1, nothing written. A size of 0 or less: 0, nothing
// written. Every set of one call has the same layout.
//
// The slots are variadic in the object (their argument lists belong to each
// op code); the entries read the ten pointers that follow the letter:
// three unread ones, the two sizes, the source, its leading dimension in
// floats, the array of set pointers, the panel stride and the complex
// alpha.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "blas3/s/kobj/sl3_pack_body.h"

QVN_TARGET_NS_BEGIN

namespace sl3_pack {

enum : int32_t { op_real_with_complex = 4096, op_split_complex = 256 };

struct op_args {
  const int64_t* size1;
  const int64_t* size2;
  const float* src;
  const int64_t* ld;
  float* const* sets;
  const int64_t* panel_ld;
  const float* alpha;
};

static inline op_args read_op_args(va_list ap) {
  for (int i = 0; i < 3; ++i) (void)va_arg(ap, const void*);
  op_args x;
  x.size1 = va_arg(ap, const int64_t*);
  x.size2 = va_arg(ap, const int64_t*);
  x.src = va_arg(ap, const float*);
  x.ld = va_arg(ap, const int64_t*);
  x.sets = va_arg(ap, float* const*);
  x.panel_ld = va_arg(ap, const int64_t*);
  x.alpha = va_arg(ap, const float*);
  return x;
}

enum class cop { n, t, c };
static inline cop complex_op(const char* trans) {
  const char l = static_cast<char>(*trans & ~0x20);
  return l == 'N' ? cop::n : l == 'T' ? cop::t : cop::c;
}

// The three split sets of a complex operand: real part, imaginary part
// (sign bit flipped for C) and their single-precision sum. pack(set, part)
// packs one set from a getter of the part.
template <class Pack, class Re, class Im>
inline void split_three(Pack pack, float* const* sets, Re re, Im im, bool conj) {
  pack(sets[0], [&](int64_t x, int64_t y) { return re(x, y); });
  pack(sets[1], [&](int64_t x, int64_t y) { return conj ? flip_sign(im(x, y)) : im(x, y); });
  pack(sets[2], [&](int64_t x, int64_t y) {
    return re(x, y) + (conj ? flip_sign(im(x, y)) : im(x, y));
  });
}

// A side. L4096: the layout of the real copy; L256: of the three sets
// (used only when Split is set).
template <class L4096, class L256, bool Split>
int32_t op_pack_a(int32_t op, const char* trans, const op_args& x) {
  if (op != op_real_with_complex && !(Split && op == op_split_complex)) return 1;
  const int64_t m = *x.size1, k = *x.size2;
  if (m <= 0 || k <= 0) return 0;
  const int64_t ld = *x.ld, pld = *x.panel_ld;
  const float* s = x.src;
  if (op == op_real_with_complex) {
    if ((*trans & ~0x20) == 'N')
      pack_a<L4096>(m, k, [&](int64_t i, int64_t p) { return s[i + p * ld]; }, x.sets[0], pld);
    else
      pack_a<L4096>(m, k, [&](int64_t i, int64_t p) { return s[p + i * ld]; }, x.sets[0], pld);
    return 0;
  }
  const cop o = complex_op(trans);
  auto pack = [&](float* set, auto get) { pack_a<L256>(m, k, get, set, pld); };
  if (o == cop::n)
    split_three(pack, x.sets, [&](int64_t i, int64_t p) { return s[2 * i + p * ld]; },
                [&](int64_t i, int64_t p) { return s[2 * i + 1 + p * ld]; }, false);
  else
    split_three(pack, x.sets, [&](int64_t i, int64_t p) { return s[2 * p + i * ld]; },
                [&](int64_t i, int64_t p) { return s[2 * p + 1 + i * ld]; }, o == cop::c);
  return 0;
}

// B side, the row's B layout for every set.
template <class L, bool Split>
int32_t op_pack_b(int32_t op, const char* trans, const op_args& x) {
  if (op != op_real_with_complex && !(Split && op == op_split_complex)) return 1;
  const int64_t k = *x.size1, n = *x.size2;
  if (k <= 0 || n <= 0) return 0;
  const int64_t ld = *x.ld, pld = *x.panel_ld;
  const float* s = x.src;
  const cop o = complex_op(trans);
  // Element (p, j) of op(B): real part at re_at, imaginary part right after.
  auto re_at = [&](int64_t p, int64_t j) {
    return o == cop::n ? 2 * p + j * ld : 2 * j + p * ld;
  };
  auto re = [&](int64_t p, int64_t j) { return s[re_at(p, j)]; };
  auto im = [&](int64_t p, int64_t j) { return s[re_at(p, j) + 1]; };
  auto pack = [&](float* set, auto get) { pack_b<L>(k, n, get, set, pld); };
  if (op == op_split_complex) {
    split_three(pack, x.sets, re, im, o == cop::c);
    return 0;
  }
  const float ar = x.alpha[0], ai = x.alpha[1];
  if (ar == 1.0f && ai == 0.0f) {
    pack(x.sets[0], re);
    if (o == cop::c)
      pack(x.sets[1], [&](int64_t p, int64_t j) { return flip_sign(im(p, j)); });
    else
      pack(x.sets[1], im);
  } else if (o == cop::c) {
    pack(x.sets[0], [&](int64_t p, int64_t j) { return ar * re(p, j) + ai * im(p, j); });
    pack(x.sets[1], [&](int64_t p, int64_t j) { return ai * re(p, j) - ar * im(p, j); });
  } else {
    pack(x.sets[0], [&](int64_t p, int64_t j) { return ar * re(p, j) - ai * im(p, j); });
    pack(x.sets[1], [&](int64_t p, int64_t j) { return ai * re(p, j) + ar * im(p, j); });
  }
  return 0;
}

}  // namespace sl3_pack

// The variadic slot entries of one row: NAME_A and NAME_B over the layouts.
#define QVN_SL3_OP_PACK_ENTRIES(NAME_A, NAME_B, AL4096, AL256, BL, SPLIT)  \
  int32_t NAME_A(int32_t op, const char* trans, ...) {                     \
    va_list ap;                                                            \
    va_start(ap, trans);                                                   \
    const sl3_pack::op_args x = sl3_pack::read_op_args(ap);                \
    va_end(ap);                                                            \
    return sl3_pack::op_pack_a<AL4096, AL256, SPLIT>(op, trans, x);        \
  }                                                                        \
  int32_t NAME_B(int32_t op, const char* trans, ...) {                     \
    va_list ap;                                                            \
    va_start(ap, trans);                                                   \
    const sl3_pack::op_args x = sl3_pack::read_op_args(ap);                \
    va_end(ap);                                                            \
    return sl3_pack::op_pack_b<BL, SPLIT>(op, trans, x);                   \
  }

QVN_TARGET_NS_END
