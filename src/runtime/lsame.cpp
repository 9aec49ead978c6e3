// Option-letter comparison and the do-nothing callback.
#include "runtime/core.h"

namespace qvn {

int32_t LSAME(const char* a, const char* b, int64_t, int64_t) {
  if (!a || !b) return 0;
  unsigned ca = static_cast<unsigned char>(*a);
  unsigned cb = static_cast<unsigned char>(*b);
  if (ca == cb) return 1;
  // ASCII letters only: no locale, no other byte folds.
  if (ca >= 0x61 && ca <= 0x7A) ca -= 0x20;
  if (cb >= 0x61 && cb <= 0x7A) cb -= 0x20;
  return ca == cb ? 1 : 0;
}

void empty_callback(...) {}

}  // namespace qvn
