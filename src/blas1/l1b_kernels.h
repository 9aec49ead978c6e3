// Everything a target file of the AXPY, rotation, norm and index-search
// families compiles: the SIMD layer, the reference programs (whose element
// functions the scalar paths use) and the kernel templates, all inside the
// target's own namespace.
#pragma once

#include <cmath>
#include <cstdint>

#include "blas1/level1_b.h"
#include "simd/ops_l1b.h"

QVN_TARGET_NS_BEGIN
using simd::blas_start;
using simd::ld;
using simd::st;
#include "blas1/ref_axpy.h"
#include "blas1/ref_iamax.h"
#include "blas1/ref_nrm2.h"
#include "blas1/ref_rot.h"
#include "blas1/kern_l1b.h"
QVN_TARGET_NS_END

// Defines member `name` as a call of a kernel template with its arguments.
#define QVN_L1B_AXPY_AS(T, name, ...) \
  QVN_L1B_AXPY(T, name) { __VA_ARGS__(n, alpha, x, incx, y, incy); }
#define QVN_L1B_ROT_AS(T, name, ...) \
  QVN_L1B_ROT(T, name) { __VA_ARGS__(n, x, incx, y, incy, c, s); }
#define QVN_L1B_ROTM_AS(T, name, ...) \
  QVN_L1B_ROTM(T, name) { __VA_ARGS__(n, x, incx, y, incy, param); }
#define QVN_L1B_NRM2_AS(R, T, name, ...) \
  QVN_L1B_NRM2(R, T, name) { return __VA_ARGS__(n, x, incx); }
#define QVN_L1B_IAMAX_AS(T, name, ...) \
  QVN_L1B_IAMAX(T, name) { return __VA_ARGS__(n, x, incx); }
