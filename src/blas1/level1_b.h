// Per-target members of the AXPY (real, single and double complex), plane
// and modified rotation, Euclidean norm and index-of-maximum families.
//
// Every argument is passed by address, integers are 64-bit. Complex scalars
// and vectors are addressed as their first float/double: real part first,
// increments counted in complex elements. A modified-rotation record is five
// values of the working precision: flag, h11, h21, h12, h22.
//
// Names that several targets share are one body with further names bound to
// it (references to the body, never copies). A body shared by the avx512 and
// avx512_tkr targets is compiled for the many-core target (AVX-512F and CD
// only), so that it runs on both.
#pragma once

#include <cstdint>

#define QVN_L1B_AXPY(T, name) \
  void name(const int64_t* n, const T* alpha, const T* x, const int64_t* incx, T* y, const int64_t* incy)
#define QVN_L1B_ROT(T, name) \
  void name(const int64_t* n, T* x, const int64_t* incx, T* y, const int64_t* incy, const T* c, const T* s)
#define QVN_L1B_ROTM(T, name) \
  void name(const int64_t* n, T* x, const int64_t* incx, T* y, const int64_t* incy, const T* param)
#define QVN_L1B_NRM2(R, T, name) R name(const int64_t* n, const T* x, const int64_t* incx)
#define QVN_L1B_IAMAX(T, name) int64_t name(const int64_t* n, const T* x, const int64_t* incx)

namespace qvn {

namespace def {
QVN_L1B_AXPY(float, saxpy_def);
QVN_L1B_AXPY(double, daxpy_def);
QVN_L1B_AXPY(float, caxpy_def);
QVN_L1B_ROT(float, srot_def);
QVN_L1B_ROT(double, drot_def);
QVN_L1B_NRM2(double, double, dnrm2_def);
QVN_L1B_NRM2(float, float, snrm2_def);
QVN_L1B_NRM2(float, float, scnrm2_def);
QVN_L1B_IAMAX(float, isamax_def);
QVN_L1B_IAMAX(float, icamax_def);
QVN_L1B_IAMAX(double, idamax_def);
}  // namespace def

namespace mc {
QVN_L1B_AXPY(float, saxpy_mc);
QVN_L1B_AXPY(double, daxpy_mc);
QVN_L1B_AXPY(float, caxpy_kernel_mc);
QVN_L1B_AXPY(double, zaxpy_kernel_mc);
QVN_L1B_AXPY(double, zaxpy_kernel_mc_sse41);
QVN_L1B_ROT(float, srot_mc);
QVN_L1B_ROT(double, drot_mc);
void crot_mc(const int64_t* n, float* cx, const int64_t* incx, float* cy, const int64_t* incy,
             const float* c, const float* s);
}  // namespace mc

// The choice of the mc double-complex AXPY selector, made anew on every call:
// the SSE4.1-level body when the CPU type is 2 (mc) and sse41_allowed() says
// such code may run (asked only then), the SSE3 body otherwise.
// zaxpy_mc = zaxpy_mc_pick(cpu_type_get(), cpu_sse41_path_allowed)(args).
using zaxpy_kernel_fn = void (*)(const int64_t*, const double*, const double*, const int64_t*, double*,
                                 const int64_t*);
zaxpy_kernel_fn zaxpy_mc_pick(int32_t cpu_type, int32_t (*sse41_allowed)());

namespace mc3 {
QVN_L1B_AXPY(float, saxpy_mc3);
QVN_L1B_AXPY(float, caxpy_mc3);
QVN_L1B_ROT(float, srot_mc3);
QVN_L1B_ROT(double, drot_mc3);
}  // namespace mc3

namespace avx {
QVN_L1B_AXPY(double, daxpy_avx);
QVN_L1B_AXPY(float, caxpy_avx);
QVN_L1B_AXPY(double, zaxpy_avx);
QVN_L1B_ROT(float, srot_avx);
QVN_L1B_ROT(double, drot_avx);
QVN_L1B_NRM2(double, double, dnrm2_avx);
QVN_L1B_NRM2(float, float, snrm2_avx);
QVN_L1B_NRM2(float, float, scnrm2_avx);
}  // namespace avx

namespace avx2 {
QVN_L1B_AXPY(float, saxpy_avx2);
QVN_L1B_AXPY(double, daxpy_avx2);
QVN_L1B_AXPY(float, caxpy_avx2);
QVN_L1B_AXPY(double, zaxpy_avx2);
QVN_L1B_ROT(float, srot_avx2);
QVN_L1B_ROT(double, drot_avx2);
QVN_L1B_ROTM(float, srotm_avx2);
QVN_L1B_ROTM(double, drotm_avx2);
QVN_L1B_NRM2(float, float, snrm2_avx2);
QVN_L1B_NRM2(float, float, scnrm2_avx2);
QVN_L1B_IAMAX(float, isamax_avx2);
QVN_L1B_IAMAX(float, icamax_avx2);
QVN_L1B_IAMAX(double, idamax_avx2);
}  // namespace avx2

namespace avx512_tkr {
QVN_L1B_AXPY(float, saxpy_avx512_tkr);
QVN_L1B_AXPY(double, daxpy_avx512_tkr);
QVN_L1B_AXPY(double, daxpy_strided_avx512_tkr);
QVN_L1B_AXPY(float, caxpy_avx512_tkr);
QVN_L1B_AXPY(double, zaxpy_avx512_tkr);
QVN_L1B_ROT(float, srot_avx512_tkr);
QVN_L1B_ROT(double, drot_avx512_tkr);
QVN_L1B_ROTM(float, srotm_avx512_tkr);
QVN_L1B_ROTM(double, drotm_avx512_tkr);
QVN_L1B_NRM2(float, float, snrm2_avx512_tkr);
QVN_L1B_NRM2(float, float, scnrm2_avx512_tkr);
QVN_L1B_IAMAX(float, isamax_avx512_tkr);
QVN_L1B_IAMAX(float, icamax_avx512_tkr);
QVN_L1B_IAMAX(double, idamax_avx512_tkr);
}  // namespace avx512_tkr

namespace avx512 {
QVN_L1B_AXPY(float, saxpy_avx512);
QVN_L1B_AXPY(float, caxpy_avx512);
QVN_L1B_AXPY(double, zaxpy_avx512);
QVN_L1B_ROT(float, srot_avx512);
QVN_L1B_ROT(double, drot_avx512);
QVN_L1B_ROTM(float, srotm_avx512);
QVN_L1B_ROTM(double, drotm_avx512);
QVN_L1B_IAMAX(float, isamax_avx512);
QVN_L1B_IAMAX(float, icamax_avx512);
QVN_L1B_IAMAX(double, idamax_avx512);
}  // namespace avx512

// ---- names bound to a body of another target --------------------------------------
namespace cbwr {
inline constexpr auto& saxpy_cbwr = def::saxpy_def;
inline constexpr auto& daxpy_cbwr = def::daxpy_def;
QVN_L1B_AXPY(float, caxpy_cbwr);  // its own body: no peel, forms by position only
inline constexpr auto& srot_cbwr = def::srot_def;
inline constexpr auto& drot_cbwr = def::drot_def;
inline constexpr auto& dnrm2_cbwr = def::dnrm2_def;
inline constexpr auto& snrm2_cbwr = def::snrm2_def;
inline constexpr auto& scnrm2_cbwr = def::scnrm2_def;
inline constexpr auto& isamax_cbwr = def::isamax_def;
inline constexpr auto& icamax_cbwr = def::icamax_def;
inline constexpr auto& idamax_cbwr = def::idamax_def;
}  // namespace cbwr

namespace mc {
// caxpy_mc only forwards its arguments to the mc body.
inline constexpr auto& caxpy_mc = caxpy_kernel_mc;
inline constexpr auto& dnrm2_mc = def::dnrm2_def;
inline constexpr auto& snrm2_mc = def::snrm2_def;
inline constexpr auto& scnrm2_mc = def::scnrm2_def;
inline constexpr auto& isamax_mc = def::isamax_def;
inline constexpr auto& icamax_mc = def::icamax_def;
inline constexpr auto& idamax_mc = def::idamax_def;
}  // namespace mc

namespace mc3 {
inline constexpr auto& daxpy_mc3 = mc::daxpy_mc;
// The code needs SSE3 only; built at the mc level so that the mc selector
// can run it on any SSE4.1-capable processor.
inline constexpr auto& zaxpy_mc3 = mc::zaxpy_kernel_mc_sse41;
inline constexpr auto& crot_mc3 = mc::crot_mc;
inline constexpr auto& dnrm2_mc3 = def::dnrm2_def;
inline constexpr auto& snrm2_mc3 = def::snrm2_def;
inline constexpr auto& scnrm2_mc3 = def::scnrm2_def;
inline constexpr auto& isamax_mc3 = def::isamax_def;
inline constexpr auto& icamax_mc3 = def::icamax_def;
inline constexpr auto& idamax_mc3 = def::idamax_def;
}  // namespace mc3

namespace avx {
inline constexpr auto& saxpy_avx = mc3::saxpy_mc3;
inline constexpr auto& isamax_avx = def::isamax_def;
inline constexpr auto& icamax_avx = def::icamax_def;
inline constexpr auto& idamax_avx = def::idamax_def;
}  // namespace avx

namespace avx2 {
inline constexpr auto& dnrm2_avx2 = avx::dnrm2_avx;
}  // namespace avx2

namespace avx512_tkr {
inline constexpr auto& dnrm2_avx512_tkr = avx::dnrm2_avx;
}  // namespace avx512_tkr

namespace avx512 {
inline constexpr auto& daxpy_avx512 = avx512_tkr::daxpy_strided_avx512_tkr;
inline constexpr auto& dnrm2_avx512 = avx::dnrm2_avx;
inline constexpr auto& snrm2_avx512 = avx512_tkr::snrm2_avx512_tkr;
inline constexpr auto& scnrm2_avx512 = avx512_tkr::scnrm2_avx512_tkr;
}  // namespace avx512

}  // namespace qvn
