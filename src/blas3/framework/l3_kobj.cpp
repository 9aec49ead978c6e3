// Kernel object operations shared by every target and precision.
#include "blas3/framework/l3_kobj.h"

namespace qvn {

#include "blas3/framework/l3_kobj_clear.inc"

template <class T>
int32_t l3_kobj_clear(l3_kobj<T>* obj) {
  return l3_kobj_clear_body(obj);
}

template <class T>
void l3_kobj_fill(l3_kobj<T>* obj, const l3_kobj_row<T>& row, int32_t row_index) {
  obj->mr = row.mr, obj->nr = row.nr, obj->kr = row.kr;
  obj->kern_area_factor = static_cast<int32_t>(row.kern_area_factor);
  obj->min_m = row.min_m, obj->min_n = row.min_n, obj->min_k = row.min_k;
  obj->strategy_mask = static_cast<uint32_t>(row.strategy_mask);
  obj->blocking = row.blocking, obj->block_clip = row.block_clip, obj->work_alloc = row.work_alloc;
  obj->pack_a_n = row.pack_a_n, obj->pack_a_t = row.pack_a_t, obj->pack_a_c = row.pack_a_c;
  obj->pack_b_n = row.pack_b_n, obj->pack_b_t = row.pack_b_t, obj->pack_b_c = row.pack_b_c;
  obj->kernel = row.kernel;
  obj->pack_a_mixed = row.pack_a_mixed, obj->pack_b_mixed = row.pack_b_mixed;
  obj->row_index = row_index;
}

template <class T>
void l3_kobj_set_blocks(int64_t mb, int64_t nb, int64_t kb, l3_kobj<T>* obj) {
  obj->mb = mb, obj->nb = nb, obj->kb = kb;
}

template int32_t l3_kobj_clear(l3_kobj<float>*);
template int32_t l3_kobj_clear(l3_kobj<double>*);
template void l3_kobj_fill(l3_kobj<float>*, const l3_kobj_row<float>&, int32_t);
template void l3_kobj_fill(l3_kobj<double>*, const l3_kobj_row<double>&, int32_t);
template void l3_kobj_set_blocks(int64_t, int64_t, int64_t, l3_kobj<float>*);
template void l3_kobj_set_blocks(int64_t, int64_t, int64_t, l3_kobj<double>*);

int32_t return_two() { return 2; }

}  // namespace qvn
