// The scalar reference programs of AXPY, rotations, norms and index searches
// in baseline code (namespace qvn::ref), for tests and target-independent callers.
#pragma once

#include <cmath>
#include <cstdint>

#include "simd/reference.h"

namespace qvn {
namespace ref {
#include "blas1/ref_axpy.h"
#include "blas1/ref_iamax.h"
#include "blas1/ref_nrm2.h"
#include "blas1/ref_rot.h"
}  // namespace ref
}  // namespace qvn
