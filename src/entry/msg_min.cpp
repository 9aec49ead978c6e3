// Interim message printer: the few runtime messages, until the full catalog
// lands.
#include <cstdarg>
#include <cstdio>

#include "entry/diag.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {
const char* interim_text(int32_t index) {
  switch (index) {
    case 760: return "Orvex QVN FATAL ERROR: memory allocation error.";
    case 1210:
      return "Orvex QVN FATAL ERROR: This system does not meet the minimum requirements for use of "
             "the Orvex(R) Quvenar.";
    case 1211:
      return "The processor must support the Orvex(R) Streaming SIMD 2 Extensions (Orvex(R) SSE2) "
             "instructions.";
    case 1213: return "Orvex QVN ERROR: CPU %d is not supported.";
    default: return "";
  }
}

void print_text(const char* text) {
  std::fputs(text, stdout);
  plat_flush_stdout();
}
}  // namespace

const msg_catalog_entry* msg_catalog_get(int32_t) { return nullptr; }

void msg_print(int32_t, int32_t index, int32_t argc, ...) {
  if (index != 0) {
    char buf[512];
    va_list ap;
    va_start(ap, argc);
    plat_vsnprintf(buf, sizeof buf, interim_text(index), ap);
    va_end(ap);
    print_text(buf);
  }
  print_text("\n");
}

void msg_print_text(int32_t, const char* format, int32_t argc, ...) {
  if (argc <= 0) return;
  char buf[512];
  va_list ap;
  va_start(ap, argc);
  plat_vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  print_text(buf);
}

}  // namespace qvn
