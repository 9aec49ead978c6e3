// TEMPORARY stand-in for the processor-detection objects, which are not on
// this branch yet. Remove this file (and its lines in ../extra.cmake) once
// cpu_feature_mask and cpu_features_init come from the library itself.
#include "runtime/cpu.h"

namespace qvn {

std::atomic<uint64_t> cpu_feature_mask{0};

void cpu_features_init() {
  uint64_t expected = 0;
  cpu_feature_mask.compare_exchange_strong(expected, feat_sse2 | feat_ssse3 | uint64_t{1});
}

}  // namespace qvn
