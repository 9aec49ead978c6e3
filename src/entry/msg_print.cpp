// The catalog printer. A message is formatted into a buffer on the caller's
// stack and written to the host's standard output together with its line
// feed in one call, so messages of threads that report at the same time
// never share a buffer and never interleave within a line.
//
// Texts come from the built-in catalog unless an optional message library
// for the thread's locale sits in a folder named after the locale beside this
// library; its texts then take the place of the built-in ones. The library is
// only ever looked for there, never in the working directory.
#include <atomic>

#include "entry/diag.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

constexpr int32_t k_buffer_size = 512;
constexpr uint32_t k_message_id_base = 0x80000000u;  // message id = index + base
constexpr uint32_t k_language_en_us = 0x409;

// Whether the library still has to be looked for, and the one found. The
// first message decides once per process; a failed load is never retried.
std::atomic<int32_t> g_load_pending{1};
std::atomic<void*> g_library{nullptr};

void library_load_once() {
  if (g_load_pending.load(std::memory_order_acquire) == 0) return;
  if (g_load_pending.exchange(0, std::memory_order_acq_rel) == 0) return;
  void* lib = plat_msg_library_open(plat_thread_locale_id(), "qvn_msg.dll");
  g_library.store(lib, std::memory_order_release);
}

// The library's text for the index, copied into lib_text without its closing
// "\r\n"; the built-in text when the library has none that ends that way and
// fits the formatting buffer.
const char* message_format(int32_t index, const char* builtin, char (&lib_text)[k_buffer_size + 2]) {
  void* lib = g_library.load(std::memory_order_acquire);
  if (!lib) return builtin;
  uint32_t len = plat_msg_library_text(lib, static_cast<uint32_t>(index) + k_message_id_base,
                                       k_language_en_us, lib_text, sizeof lib_text);
  if (len > 1 && len < sizeof lib_text && lib_text[len - 2] == '\r' && lib_text[len - 1] == '\n') {
    lib_text[len - 2] = '\0';
    return lib_text;
  }
  return builtin;
}

void print_formatted(const char* format, va_list ap, const char* tail) {
  char text[k_buffer_size];
  text[0] = '\0';
  va_list measure;
  va_copy(measure, ap);
  if (crt_vsnprintf(text, k_buffer_size, format, ap) < 0) {
    // Cut: say so, with the length the whole message would have had, then
    // print what fitted.
    int need = crt_vformat_length(format, measure);
    if (need >= k_buffer_size) {
      crt_printf("%s", "\nQVN INTERNAL ERROR: message buffer overflow.");
      crt_printf("\n       Lenght: %d   Buffer size: %d\n", need, k_buffer_size);
    }
  }
  va_end(measure);
  crt_printf("%s%s", text, tail);
}

}  // namespace

void msg_print(int32_t, int32_t index, int32_t argc, ...) {
  if (index == 0) {
    crt_printf("%s", "\n");
    return;
  }
  const msg_catalog_entry* entry = msg_catalog_get(index);
  if (!entry) return;  // no such message: print nothing rather than read past the table
  library_load_once();
  char lib_text[k_buffer_size + 2];
  const char* format = message_format(index, entry->text, lib_text);
  va_list ap;
  va_start(ap, argc);
  print_formatted(format, ap, "\n");
  va_end(ap);
}

void msg_print_text(int32_t, const char* format, int32_t argc, ...) {
  if (argc <= 0 || !format) return;
  va_list ap;
  va_start(ap, argc);
  print_formatted(format, ap, "");
  va_end(ap);
}

}  // namespace qvn
