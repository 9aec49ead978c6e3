// The block-clip slot of the kernel objects, as one template over the
// element policy (blas3/framework/l3_elem.h): every target and precision
// sizes the A, B and kernel areas of a work request the same way; they
// differ only in the element width and the slack bytes reserved behind
// every area.
//
// Clip mode clip_to_problem sizes for the blocks clipped to the problem,
// clip_as_chosen for the blocks as chosen; the extents are rounded up to
// the register units. A request sets the fields of its areas only; an
// unknown clip mode or request returns 1 and writes nothing. An empty or
// negative extent sizes an empty area, never a negative one.
//
// Included by target files: it opens the including target's namespace.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

template <class E, int64_t SlackBytes>
int32_t ko_block_clip(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                      const int64_t* k, l3_kobj<typename E::real>* obj) {
  int64_t mm, nn, kk;
  if (clip == clip_to_problem) {
    mm = obj->mb < *m ? obj->mb : *m;
    nn = obj->nb < *n ? obj->nb : *n;
    kk = obj->kb < *k ? obj->kb : *k;
  } else if (clip == clip_as_chosen) {
    mm = obj->mb, nn = obj->nb, kk = obj->kb;
  } else {
    return 1;
  }
  const int32_t want = l3::areas_of(request);
  if (want == 0) return 1;
  auto up = [](int64_t v, int64_t unit) { return l3::round_up(v < 0 ? 0 : v, unit); };
  mm = up(mm, obj->mr), nn = up(nn, obj->nr), kk = up(kk, obj->kr);
  constexpr int64_t w = E::width;
  if (want & l3::area_a) {
    obj->a_bytes = w * mm * kk + SlackBytes;
    obj->a_stride = obj->mr * kk;
    obj->a_align_log2 = 12;
  }
  if (want & l3::area_b) {
    obj->b_bytes = w * nn * kk + SlackBytes;
    obj->b_stride = obj->nr * kk;
    obj->b_align_log2 = 12;
  }
  if (want & l3::area_kern) {
    obj->kern_bytes = w * kk * obj->nr * obj->kern_area_factor + SlackBytes;
    obj->kern_align_log2 = 7;
  }
  return 0;
}

// The double-precision spelling.
template <int64_t SlackBytes>
int32_t dl3_ko_block_clip(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                          const int64_t* k, l3_kobj<double>* obj) {
  return ko_block_clip<d_elem, SlackBytes>(request, clip, m, n, k, obj);
}

QVN_TARGET_NS_END
