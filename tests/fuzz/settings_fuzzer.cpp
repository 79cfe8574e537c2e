// libFuzzer entry point (clang -fsanitize=fuzzer).
#include <cstdlib>
#include <ctime>

#include "tests/fuzz/settings_fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TZ", "Europe/Prague", 1);
  tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tockwell::testing::RunSettingsPassesOn({data, size});
  return 0;
}
