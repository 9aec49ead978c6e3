// Element policies of the level-3 framework: what the drivers, beta
// scaling, block clipping, road choice and rank-1 kernels need to know of
// the element type of one precision.
//
//   real      the real type (float or double); complex elements are pairs
//             of it, real part first, and arrays are typed by it
//   complex   whether an element is such a pair
//   comps     reals per element (1 or 2)
//   width     bytes per element (4, 8, 8, 16)
//   gemm_name the routine name the drivers report a missing buffer under
//   op_names  the routine name of each level-3 operation code (l3_problem.h
//             order); the real precisions name the Hermitian codes after
//             their symmetric twins, which they are on real data
//
// The scalar tests below are ordered IEEE comparisons that hold for complex
// values too: a scalar is zero when every part compares equal to 0 (-0.0
// included), one when the real part is 1 and the imaginary part 0; a NaN
// in any part makes it neither.
#pragma once

#include <cstdint>

namespace qvn {

// Number of level-3 operation codes (GEMM 0 to GEMMT 9, l3_problem.h).
constexpr int l3_op_count = 10;

// The routine names of each precision by operation code, defined once
// (l3_elem.cpp): the target files read them through the element policies
// and share the one copy.
extern const char* const l3_op_names_s[l3_op_count];
extern const char* const l3_op_names_d[l3_op_count];
extern const char* const l3_op_names_c[l3_op_count];
extern const char* const l3_op_names_z[l3_op_count];

template <class R, bool Complex>
struct l3_elem_base {
  using real = R;
  static constexpr bool complex = Complex;
  static constexpr int comps = Complex ? 2 : 1;
  static constexpr int64_t width = static_cast<int64_t>(sizeof(R)) * comps;
};

struct s_elem : l3_elem_base<float, false> {
  static constexpr const char* gemm_name = "SGEMM";
  static constexpr const char* const* op_names = l3_op_names_s;
};
struct d_elem : l3_elem_base<double, false> {
  static constexpr const char* gemm_name = "DGEMM";
  static constexpr const char* const* op_names = l3_op_names_d;
};
struct c_elem : l3_elem_base<float, true> {
  static constexpr const char* gemm_name = "CGEMM";
  static constexpr const char* const* op_names = l3_op_names_c;
};
struct z_elem : l3_elem_base<double, true> {
  static constexpr const char* gemm_name = "ZGEMM";
  static constexpr const char* const* op_names = l3_op_names_z;
};

namespace l3 {

// One scalar of the element type, held by value (a local beta, the 1.0 the
// drivers hand their kernels).
template <class E>
struct scalar {
  typename E::real v[E::comps];
};

template <class E>
static inline bool is_zero(const typename E::real* s) {
  if constexpr (E::complex) return s[0] == 0 && s[1] == 0;
  else return s[0] == 0;
}
template <class E>
static inline bool is_one(const typename E::real* s) {
  if constexpr (E::complex) return s[0] == 1 && s[1] == 0;
  else return s[0] == 1;
}
template <class E>
static constexpr scalar<E> load_scalar(const typename E::real* s) {
  scalar<E> r{};
  for (int i = 0; i < E::comps; ++i) r.v[i] = s[i];
  return r;
}
template <class E>
static constexpr scalar<E> zero_scalar() {
  scalar<E> r{};
  for (int i = 0; i < E::comps; ++i) r.v[i] = 0;
  return r;
}
template <class E>
static constexpr scalar<E> one_scalar() {
  scalar<E> r = zero_scalar<E>();
  r.v[0] = 1;
  return r;
}
template <class E>
static constexpr scalar<E> minus_one_scalar() {
  scalar<E> r = zero_scalar<E>();
  r.v[0] = -1;
  return r;
}
// Stores the scalar s into the E::comps reals at d (a problem's alpha or
// beta once the drivers have applied it).
template <class E>
static inline void store_scalar(typename E::real* d, const scalar<E>& s) {
  for (int i = 0; i < E::comps; ++i) d[i] = s.v[i];
}

// Element (r, q) of op(X) in a column-major array of ld elements: as
// stored, or transposed (conjugation is the packer's business).
template <class E>
static inline const typename E::real* op_at(const typename E::real* x, bool as_stored, int64_t r,
                                            int64_t q, int64_t ld) {
  return x + (as_stored ? r + q * ld : q + r * ld) * E::comps;
}

}  // namespace l3
}  // namespace qvn
