// Diagnostics: the message catalog and its printer, the host C runtime
// binding and the error handler.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qvn {

// ---- message catalog and printer ---------------------------------------------------
struct msg_catalog_entry {
  const char* text;  // printf-style format
  int32_t number;    // index + 1
  int32_t kind;
};
constexpr int32_t msg_catalog_size = 1413;
const msg_catalog_entry* msg_catalog_get(int32_t index);

// Prints catalog entry `index` formatted with the arguments, then a line feed
// (index 0: the line feed alone). `ignored` and `argc` are not read.
void msg_print(int32_t ignored, int32_t index, int32_t argc, ...);
// Prints `format` with the arguments (no line feed of its own) when argc > 0.
void msg_print_text(int32_t ignored, const char* format, int32_t argc, ...);

}  // namespace qvn
