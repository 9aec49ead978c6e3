// A simulated device reservation library for the offload layer's tests: it
// prints every reservation request on standard output and refuses the try
// when QVN_SIM_TVMB_REFUSE is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int32_t report(const char* what, int32_t count, const int32_t* ids, const int32_t* modes, const char* tag) {
  std::printf("tvmb %s count=%d ids=", what, count);
  for (int32_t i = 0; i < count; ++i) std::printf("%s%d", i ? "," : "", ids[i]);
  std::printf(" modes=");
  for (int32_t i = 0; i < count; ++i) std::printf("%s%d", i ? "," : "", modes[i]);
  std::printf(" tag=%s\n", tag ? tag : "(null)");
  std::fflush(stdout);
  return 0;
}

}  // namespace

SIM_EXPORT int32_t TVMBTryReserve(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  report("try", count, ids, modes, tag);
  const char* refuse = std::getenv("QVN_SIM_TVMB_REFUSE");
  return refuse && *refuse ? 1 : 0;
}

SIM_EXPORT int32_t TVMBRelease(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  return report("release", count, ids, modes, tag);
}

SIM_EXPORT int32_t TVMBReserve(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  return report("reserve", count, ids, modes, tag);
}

SIM_EXPORT int32_t TVMBReservePartial(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  return report("partial", count, ids, modes, tag);
}
