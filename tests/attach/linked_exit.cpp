// A program linked with the attach test library in the ordinary way (not
// dlopen): it uses the library and returns from main. The library must treat
// that as process exit and run none of its at-exit callbacks.
#include <cstdio>

#include "attach_testlib.h"

int main() {
  attach_test_register("callback ran at process exit");
  attach_test_status_set(4);
  std::printf("main returns\n");
  return 0;
}
