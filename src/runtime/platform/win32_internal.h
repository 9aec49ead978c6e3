// What the Win32 platform files share with one another; nothing above the
// platform layer includes this header.
#pragma once

#include <cstdint>

namespace qvn {

// Called by the entry point when the process detach is the process ending
// (not FreeLibrary); plat_process_exiting reports it from then on.
void win32_note_process_exit();

// The host C runtime the library writes through: 2 a universal runtime,
// 1 an older one, -1 none bound yet. Binds on first call.
int32_t win32_crt_mode();

}  // namespace qvn
