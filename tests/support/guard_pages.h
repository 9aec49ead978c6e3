// Pages with no access around a test operand, for the bounds tests: a
// read-write region of whole pages between two inaccessible pages, so a
// kernel that reads or writes one element past either end of an operand
// placed flush against a guard faults at once. Every module's bounds tests
// place their operands through this one helper.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>

namespace qvn_test {

inline size_t page_size() {
#ifdef _WIN32
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

// `bytes` rounded up to whole pages (at least one) of read-write memory,
// with a page of no access right before and right after it. map is null
// when the system refused the mapping.
struct guard_pages {
  char* map = nullptr;
  size_t page = 0, span = 0;

  explicit guard_pages(size_t bytes) {
    page = page_size();
    span = bytes == 0 ? page : (bytes + page - 1) / page * page;
#ifdef _WIN32
    map = static_cast<char*>(
        VirtualAlloc(nullptr, span + 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    if (map)
      VirtualProtect(map, page, PAGE_NOACCESS, &old),
          VirtualProtect(map + page + span, page, PAGE_NOACCESS, &old);
#else
    void* p = mmap(nullptr, span + 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) return;
    map = static_cast<char*>(p);
    mprotect(map, page, PROT_NONE);
    mprotect(map + page + span, page, PROT_NONE);
#endif
  }
  ~guard_pages() {
#ifdef _WIN32
    if (map) VirtualFree(map, 0, MEM_RELEASE);
#else
    if (map) munmap(map, span + 2 * page);
#endif
  }
  guard_pages(const guard_pages&) = delete;
  guard_pages& operator=(const guard_pages&) = delete;

  // First readable byte, and one past the last (the upper guard).
  char* lo() const { return map + page; }
  char* hi() const { return map + page + span; }
  // count elements ending exactly at the upper guard, or starting right
  // after the lower one.
  template <class T>
  T* ending(size_t count) const { return reinterpret_cast<T*>(hi()) - count; }
  template <class T>
  T* starting() const { return reinterpret_cast<T*>(lo()); }
  // Makes the readable region inaccessible too, for arguments that must not
  // be touched at all.
  void lock() const {
#ifdef _WIN32
    DWORD old;
    VirtualProtect(lo(), span, PAGE_NOACCESS, &old);
#else
    mprotect(lo(), span, PROT_NONE);
#endif
  }
};

// A page no access may touch at all, one per process: the address to pass
// for operands that must not be read (null when no page could be had).
inline const void* no_access_page() {
  static guard_pages* const g = [] {
    guard_pages* p = new guard_pages(0);
    p->lock();
    return p;
  }();
  return g->map ? g->lo() : nullptr;
}

// `count` doubles (or T) against a guard: ending right at the page after
// them (at_end) or starting right after the page before them.
template <class T>
struct guarded_array {
  guard_pages g;
  T* data;
  guarded_array(size_t count, bool at_end, size_t extra_bytes = 0)
      : g(count * sizeof(T) + extra_bytes),
        data(at_end ? g.ending<T>(count) : g.starting<T>()) {}
  void lock() const { g.lock(); }
};

}  // namespace qvn_test
