// What the DTRSM and DTRMM variants of the avx, mc3 and mc targets take
// from the runtime: work buffers, the allocation test, the SSE4.1 rule and
// the kernel object's block preset. For the target files that instantiate
// the road templates of dtrxm_road_trsm.h and dtrxm_road_trmm.h.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm_road_trsm.h"
#include "blas3/framework/l3_kobj.h"
#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

QVN_ROAD_NS_BEGIN

struct road_runtime {
  static void* alloc(uint64_t bytes, int32_t alignment) {
    return mem_buffer_alloc(bytes, alignment);
  }
  static void free(void* p) { mem_buffer_free(p); }
  static void free_call(void* p) { mem_buffer_free_call(p); }
  static int32_t alloc_failed(const void* p, const char* name) {
    return ::qvn::alloc_failed(p, name);
  }
  static int32_t sse41_allowed() { return cpu_sse41_path_allowed(); }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, l3_kobj<double>* obj) {
    l3_kobj_set_blocks<double>(mb, nb, kb, obj);
  }
};

QVN_ROAD_NS_END
