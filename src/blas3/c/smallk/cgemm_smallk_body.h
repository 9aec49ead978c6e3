// The small-K CGEMM kernels are the single-complex instance of the complex
// small-K template (blas3/framework/smallk_complex.h; see cgemm_smallk.h
// for what a member computes). Included only by files compiled for a CPU
// target.
#pragma once

#include "blas3/framework/smallk_complex.h"

// Defines the member cgemm_small_k<K>_<TGT> of the file's target in the
// arithmetic form FORM, on vectors of 128 bits (WIDE false) or 256.
#define QVN_CGEMM_SMALLK_MEMBER(K, TGT, FORM, WIDE) \
  QVN_SMALLK_COMPLEX_MEMBER(cgemm_small_k##K##_##TGT, float, K, FORM, WIDE)
