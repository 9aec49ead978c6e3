// Bounded string and memory routines. Every check comes before any access;
// an error is reported by its code and to a constraint handler. No handler is
// ever installed, so reports end in the empty callback.
#include <cstdint>

#include "runtime/core.h"

namespace qvn {

namespace {

constexpr uint64_t k_str_max = 4096;
constexpr uint64_t k_mem_max = 0x10000000;

using constraint_handler = void (*)(const char* msg, void* ptr, int32_t code);
// Never written: the library installs no constraint handler.
constexpr constraint_handler g_mem_handler = nullptr;
constexpr constraint_handler g_str_handler = nullptr;

int32_t report_mem(const char* msg, int32_t code) {
  if (g_mem_handler) g_mem_handler(msg, nullptr, code);
  else empty_callback(msg, nullptr, code);
  return code;
}

int32_t report_str(const char* msg, int32_t code) {
  if (g_str_handler) g_str_handler(msg, nullptr, code);
  else empty_callback(msg, nullptr, code);
  return code;
}

// Stores `value` into n bytes: single bytes up to a 4-byte boundary, then
// whole words, then the rest.
void byte_fill(uint8_t* d, uint64_t n, uint8_t value) {
  while (n && (reinterpret_cast<uintptr_t>(d) & 3)) {
    *d++ = value;
    --n;
  }
  uint32_t word = 0x01010101u * value;
  for (; n >= 4; n -= 4, d += 4) __builtin_memcpy(d, &word, 4);
  while (n--) *d++ = value;
}

// Copies n bytes correctly for overlapping ranges: forwards when the
// destination lies below the source, backwards otherwise.
void byte_move(uint8_t* d, const uint8_t* s, uint64_t n) {
  if (d == s || n == 0) return;
  if (d < s) {
    while (n && (reinterpret_cast<uintptr_t>(d) & 3)) {
      *d++ = *s++;
      --n;
    }
    for (; n >= 4; n -= 4, d += 4, s += 4) {
      uint32_t w;
      __builtin_memcpy(&w, s, 4);
      __builtin_memcpy(d, &w, 4);
    }
    while (n--) *d++ = *s++;
  } else {
    d += n;
    s += n;
    while (n && (reinterpret_cast<uintptr_t>(d) & 3)) {
      *--d = *--s;
      --n;
    }
    for (; n >= 4; n -= 4) {
      d -= 4;
      s -= 4;
      uint32_t w;
      __builtin_memcpy(&w, s, 4);
      __builtin_memcpy(d, &w, 4);
    }
    while (n--) *--d = *--s;
  }
}

bool ranges_overlap(const uint8_t* d, uint64_t dmax, const uint8_t* s, uint64_t smax) {
  if (s == d) return false;
  uintptr_t ud = reinterpret_cast<uintptr_t>(d), us = reinterpret_cast<uintptr_t>(s);
  return (us > ud && us - ud < dmax) || (ud > us && ud - us < smax);
}

}  // namespace

uint64_t strnlen_s(const char* s, uint64_t dmax) {
  if (!s) return 0;
  if (dmax == 0) {
    report_str("strnlen_s: dmax is 0", bounded_zero_size);
    return 0;
  }
  if (dmax > k_str_max) {
    report_str("strnlen_s: dmax exceeds max", bounded_too_big);
    return 0;
  }
  uint64_t n = 0;
  while (n < dmax && s[n] != '\0') ++n;
  return n;
}

int32_t strncpy_s(char* dest, uint64_t dmax, const char* src, uint64_t slen) {
  if (!dest) return report_str("strncpy_s: dest is null", bounded_null);
  if (dmax == 0) return report_str("strncpy_s: dmax is 0", bounded_zero_size);
  if (dmax > k_str_max) return report_str("strncpy_s: dmax exceeds max", bounded_too_big);
  if (!src) {
    dest[0] = '\0';
    return report_str("strncpy_s: src is null", bounded_null);
  }
  if (slen == 0) {
    dest[0] = '\0';
    return report_str("strncpy_s: slen is zero", bounded_zero_size);
  }
  if (slen > k_str_max) {
    dest[0] = '\0';
    return report_str("strncpy_s: slen exceeds max", bounded_too_big);
  }
  if (dest == src) {
    dest[0] = '\0';
    return report_str("strncpy_s: overlapping objects", bounded_overlap);
  }
  uint64_t copied = 0;
  for (uint64_t i = 0;; ++i) {
    dest[i] = src[i];
    if (src[i] == '\0') return bounded_ok;
    if (i + 1 >= dmax) {
      dest[0] = '\0';
      return report_str("strncpy_s: not enough space for src", bounded_no_space);
    }
    if (dest + i + 1 == src || src + i + 1 == dest) {
      dest[0] = '\0';
      return report_str("strncpy_s: overlapping objects", bounded_overlap);
    }
    if (++copied == slen) {
      dest[i + 1] = '\0';
      return bounded_ok;
    }
  }
}

int32_t memcpy_s(void* dest, uint64_t dmax, const void* src, uint64_t smax) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  if (!d) return report_mem("memcpy_s: dest is NULL", bounded_null);
  if (dmax == 0) return report_mem("memcpy_s: dmax is 0", bounded_zero_size);
  if (dmax > k_mem_max) return report_mem("memcpy_s: dmax exceeds max", bounded_too_big);
  if (smax == 0) {
    byte_fill(d, dmax, 0);
    return report_mem("memcpy_s: smax is 0", bounded_zero_size);
  }
  if (smax > dmax) {
    byte_fill(d, dmax, 0);
    return report_mem("memcpy_s: smax exceeds dmax", bounded_too_big);
  }
  if (!s) {
    byte_fill(d, dmax, 0);
    return report_mem("memcpy_s: src is NULL", bounded_null);
  }
  if (ranges_overlap(d, dmax, s, smax)) {
    byte_fill(d, dmax, 0);
    return report_mem("memcpy_s: overlap undefined", bounded_overlap);
  }
  byte_move(d, s, smax);
  return bounded_ok;
}

int32_t memmove_s(void* dest, uint64_t dmax, const void* src, uint64_t smax) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  if (!d) return report_mem("memmove_s: dest is null", bounded_null);
  if (dmax == 0) return report_mem("memmove_s: dmax is 0", bounded_zero_size);
  if (dmax > k_mem_max) return report_mem("memmove_s: dmax exceeds max", bounded_too_big);
  if (smax == 0) {
    byte_fill(d, dmax, 0);
    return report_mem("memmove_s: smax is 0", bounded_zero_size);
  }
  if (smax > dmax) {
    byte_fill(d, dmax, 0);
    return report_mem("memmove_s: smax exceeds max", bounded_too_big);
  }
  if (!s) {
    byte_fill(d, dmax, 0);
    return report_mem("memmove_s: src is null", bounded_null);
  }
  byte_move(d, s, smax);
  return bounded_ok;
}

int32_t memcpy_checked(void* dest, uint64_t dmax, const void* src, uint64_t smax) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  if (!d) return report_mem("memcpy_s: dest is NULL", bounded_null);
  if (dmax == 0) return report_mem("memcpy_s: dmax is 0", bounded_zero_size);
  if (smax == 0) return report_mem("memcpy_s: smax is 0", bounded_zero_size);
  if (smax > dmax) return report_mem("memcpy_s: smax exceeds dmax", bounded_too_big);
  if (!s) return report_mem("memcpy_s: src is NULL", bounded_null);
  if (ranges_overlap(d, dmax, s, smax)) return report_mem("memcpy_s: overlap undefined", bounded_overlap);
  uintptr_t gap = reinterpret_cast<uintptr_t>(d) > reinterpret_cast<uintptr_t>(s)
                      ? reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s)
                      : reinterpret_cast<uintptr_t>(s) - reinterpret_cast<uintptr_t>(d);
  if (smax < 7 || gap < smax || smax < 16) {
    for (uint64_t i = 0; i < smax; ++i) d[i] = s[i];
    return bounded_ok;
  }
  uint64_t n = smax;
  while (reinterpret_cast<uintptr_t>(d) & 15) {
    *d++ = *s++;
    --n;
  }
  for (; n >= 16; n -= 16, d += 16, s += 16) {
    uint8_t block[16];
    __builtin_memcpy(block, s, 16);
    __builtin_memcpy(d, block, 16);
  }
  while (n--) *d++ = *s++;
  return bounded_ok;
}

}  // namespace qvn
