// The LU and QR progress hook in test programs. The library keeps the first
// progress callback a process installs, and a test program holds the cases
// of several files, each with its own recorder: every such program installs
// one forwarder (before any case runs) and each case points it at its own.
#pragma once

#include <cstdint>

namespace qvn_test {

using progress_fn = int32_t (*)(const int32_t* thread, const int32_t* step, const char* name,
                                int64_t name_len);

// Reports go to FN from now on (nullptr: answered with 0, go on).
void progress_route(progress_fn fn);

}  // namespace qvn_test
