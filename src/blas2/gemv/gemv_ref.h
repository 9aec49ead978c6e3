// Scalar reference programs of the real GEMV family (baseline code, namespace
// qvn::ref): the contract of gemv_contract.inc and, per arithmetic form, the
// exact order of roundings a family of kernels fixes. The vector members
// must agree with them bit for bit; the tests compare them.
#pragma once

#include <cstdint>
#include <cstring>

#include "entry/diag.h"
#include "runtime/mem.h"

namespace qvn {
namespace ref {

#include "blas2/gemv/gemv_contract.inc"

}  // namespace ref
}  // namespace qvn
