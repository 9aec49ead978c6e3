// A replaceable allocator library as the memory manager looks for it: four
// exported variables that hold malloc-, calloc-, realloc- and free-compatible
// functions. Built in variants with one variable missing or null.
#include <atomic>
#include <cstdlib>

#define EXPORT __attribute__((visibility("default")))

namespace {
std::atomic<long> g_calls{0};
[[maybe_unused]] void* hx_malloc(size_t n) { ++g_calls; return std::malloc(n); }
[[maybe_unused]] void* hx_calloc(size_t n, size_t s) { ++g_calls; return std::calloc(n, s); }
[[maybe_unused]] void* hx_realloc(void* p, size_t n) { ++g_calls; return std::realloc(p, n); }
[[maybe_unused]] void hx_free(void* p) { ++g_calls; std::free(p); }
}  // namespace

extern "C" {

EXPORT long hx_test_calls() { return g_calls.load(); }

EXPORT void* (*hx_malloc_dll)(size_t) = hx_malloc;
#ifdef HX_NULL_CALLOC
EXPORT void* (*hx_calloc_dll)(size_t, size_t) = nullptr;
#else
EXPORT void* (*hx_calloc_dll)(size_t, size_t) = hx_calloc;
#endif
EXPORT void* (*hx_realloc_dll)(void*, size_t) = hx_realloc;
#ifndef HX_NO_FREE
EXPORT void (*hx_free_dll)(void*) = hx_free;
#endif

}  // extern "C"
