// Vector math: the elementwise single-precision product vsMul, its per-thread
// mode, its own CPU-column selection and its kernel table.
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

// Every vsMul kernel: y[i] = a[i] * b[i] for 0 <= i < n, each product one
// IEEE multiplication rounded to nearest. y may equal a or b (exact overlap).
using vsmul_kernel_fn = void (*)(int32_t n, const float* a, const float* b, float* y);

// ---- mode word fields ------------------------------------------------------
constexpr uint32_t vml_mode_accuracy_mask = 0xF;  // 1 LA, 2 HA, 3 EP, 0 default precision
constexpr uint32_t vml_mode_default = 0x1A02;     // ERRMODE_DEFAULT with HA
// The flush-to-zero field: the value 0xA in bits 18-21 runs the kernels with
// flush-to-zero and denormals-are-zero.
constexpr uint32_t vml_mode_ftz_mask = 0x3C0000;
constexpr uint32_t vml_mode_ftz_on = 0x280000;

// ---- kernel table --------------------------------------------------------------
constexpr int32_t vsmul_columns = 10;
constexpr int32_t vsmul_rows = 3;
// slot = column + 10 * (accuracy - 1)
extern const vsmul_kernel_fn vsmul_kernel_table[vsmul_columns * vsmul_rows];

// The CPU column: -1 until the first vsMul of the process computes it.
extern std::atomic<int32_t> vsmul_cpu_column;
int32_t vsmul_cpu_column_get();
// The calling thread's mode, the default filled in on first use.
uint32_t vml_mode_get();
// The table slot for the calling thread's mode; a mode without an accuracy
// row (field 0 or above 3) uses the high-accuracy row.
int32_t vsmul_table_slot(int32_t column);
// The mode named by the default-mode variable, or -1 when it is unset,
// empty, too long or invalid.
int64_t vml_default_mode_get();
// Parses a default-mode value ("VML_LA,VML_ERRMODE_IGNORE"): the OR of the
// named fields, or -1 when any token is invalid.
int64_t vml_mode_parse(const char* value);
void vsmul_status_store(const int32_t* status);
void vsmul_kernel_call(vsmul_kernel_fn kernel, int32_t n, const float* a, const float* b, float* y);

// Uncached processor tests of the column selection, read straight from CPUID
// and XGETBV; 1 or 0.
int32_t cpu_test_vendor_orvex();
int32_t cpu_test_avx512();
int32_t cpu_test_avx512_tkr();
int32_t cpu_test_avx2();
int32_t cpu_test_avx();
int32_t cpu_test_sse42();
int32_t cpu_test_sse41();
int32_t cpu_test_ssse3();

// ---- floating-point environment of the kernels ----------------------------------
// The kernels run with every exception masked and round to nearest (plus
// flush-to-zero and denormals-are-zero in the mode that asks for it), whatever
// the caller has set, and give the caller its own control bits back together
// with the exception flags that the computation raised.
struct vsmul_fpenv {
  uint32_t mxcsr;      // the caller's MXCSR
  uint16_t x87;        // the caller's x87 control word
  bool mxcsr_changed;
  bool x87_changed;
};
// x87: whether to mask the x87 exceptions too (the AVX-512 kernels leave the
// x87 unit alone).
void vsmul_fpenv_enter(vsmul_fpenv* env, bool x87);
void vsmul_fpenv_leave(const vsmul_fpenv* env);

// ---- the kernels, one per target ------------------------------------------------
namespace def { void vsmul_kernel_def(int32_t n, const float* a, const float* b, float* y); }
namespace mc { void vsmul_kernel_mc(int32_t n, const float* a, const float* b, float* y); }
namespace mc3 { void vsmul_kernel_mc3(int32_t n, const float* a, const float* b, float* y); }
namespace avx { void vsmul_kernel_avx(int32_t n, const float* a, const float* b, float* y); }
namespace avx2 {
void vsmul_kernel_avx2(int32_t n, const float* a, const float* b, float* y);
// The row-3 (enhanced performance) member of column 7: the same computation.
void vsmul_kernel_avx2_mode3(int32_t n, const float* a, const float* b, float* y);
}  // namespace avx2
namespace avx512_tkr {
void vsmul_kernel_avx512_tkr(int32_t n, const float* a, const float* b, float* y);
}
namespace avx512 {
void vsmul_kernel_avx512(int32_t n, const float* a, const float* b, float* y);
}

}  // namespace qvn
