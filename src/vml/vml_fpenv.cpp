// The floating-point environment of the vsMul kernels. The caller may run
// with exceptions unmasked or another rounding mode; the kernels need every
// exception masked and round to nearest so that each product is the IEEE one,
// and the caller must get back its own control bits plus the flags raised.
#include <xmmintrin.h>

#include "vml/vml.h"

namespace qvn {

namespace {
constexpr uint16_t x87_exception_masks = 0x3F;
constexpr uint32_t mxcsr_control_bits = 0xFFC0;
constexpr uint32_t mxcsr_keep_outside_control = 0xFFFF003F;
constexpr uint32_t mxcsr_flags = 0x3F;
constexpr uint32_t mxcsr_nearest_masked = 0x1F80;
constexpr uint32_t mxcsr_nearest_masked_ftz_daz = 0x9FC0;

uint16_t x87_control_get() {
  uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void x87_control_set(uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
}  // namespace

void vsmul_fpenv_enter(vsmul_fpenv* env, bool x87) {
  env->x87_changed = false;
  env->mxcsr_changed = false;
  if (x87) {
    env->x87 = x87_control_get();
    if ((env->x87 & x87_exception_masks) != x87_exception_masks) {
      // Pending flags would trap as soon as an exception is unmasked again.
      __asm__ volatile("fnclex");
      x87_control_set(static_cast<uint16_t>(env->x87 | x87_exception_masks));
      env->x87_changed = true;
    }
  }
  const uint32_t wanted = (vml_mode_get() & vml_mode_ftz_mask) == vml_mode_ftz_on
                              ? mxcsr_nearest_masked_ftz_daz
                              : mxcsr_nearest_masked;
  env->mxcsr = _mm_getcsr();
  if ((env->mxcsr & mxcsr_control_bits) != wanted) {
    _mm_setcsr((env->mxcsr & mxcsr_keep_outside_control) | wanted);
    env->mxcsr_changed = true;
  }
}

void vsmul_fpenv_leave(const vsmul_fpenv* env) {
  if (env->mxcsr_changed) _mm_setcsr(env->mxcsr | (_mm_getcsr() & mxcsr_flags));
  if (env->x87_changed) x87_control_set(env->x87);
}

}  // namespace qvn
