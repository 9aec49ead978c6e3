// The library's entry point on Windows. The loader calls it at load, for
// every thread that ends, and at unload; the reserved pointer of the process
// detach tells FreeLibrary (null: tear down once) from the process ending
// (non-null: leave everything to the system, other modules may still run).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "runtime/core.h"
#include "runtime/platform/win32_internal.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved) qvn::win32_note_process_exit();
  return qvn::dll_main_body(reason, reserved) ? TRUE : FALSE;
}
