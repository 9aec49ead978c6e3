// The avx, mc3 and mc variants of a triangular family as the road tests
// walk them: a name, the target the processor needs, the variant.
#pragma once

#include "blas3/d/dtrxm.h"
#include "support/targets.h"

namespace qvn_test {

struct dtrxm_variant {
  const char* name;
  target needs;
  qvn::dtrxm_sig* fn;
};

// Whether this processor runs the variant (says why when it does not).
inline bool usable(const dtrxm_variant& v) { return can_run_case(v.needs, "variant", v.name); }

}  // namespace qvn_test
