// The block-clip slot of the mc3 and mc kernel objects, as one template:
// both size the A, B and kernel areas of a work request the same way and
// differ only in the slack bytes reserved behind every area.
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

#include "blas3/framework/l3_kobj.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

template <int64_t SlackBytes>
int32_t dl3_ko_block_clip(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                          const int64_t* k, l3_kobj<double>* obj) {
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
  if (request < work_a_b_kern || request > work_kern) return 1;
  auto up = [](int64_t v, int64_t unit) {
    if (v < 0) v = 0;
    return unit > 1 ? (v + unit - 1) / unit * unit : v;
  };
  mm = up(mm, obj->mr), nn = up(nn, obj->nr), kk = up(kk, obj->kr);
  const bool want_a = request == work_a_b_kern || request == work_a || request == work_a_b ||
                      request == work_a_kern;
  const bool want_b = request == work_a_b_kern || request == work_b || request == work_a_b ||
                      request == work_b_kern;
  const bool want_k = request == work_a_b_kern || request == work_b_kern ||
                      request == work_a_kern || request == work_kern;
  if (want_a) {
    obj->a_bytes = 8 * mm * kk + SlackBytes;
    obj->a_stride = obj->mr * kk;
    obj->a_align_log2 = 12;
  }
  if (want_b) {
    obj->b_bytes = 8 * nn * kk + SlackBytes;
    obj->b_stride = obj->nr * kk;
    obj->b_align_log2 = 12;
  }
  if (want_k) {
    obj->kern_bytes = 8 * kk * obj->nr * obj->kern_area_factor + SlackBytes;
    obj->kern_align_log2 = 7;
  }
  return 0;
}

QVN_TARGET_NS_END
