// The fuzz target's promises, checked on every build with reproducible random stores.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/settings_fuzz_input.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell::testing {
namespace {

TEST(SettingsFuzz, RandomStoredValuesNeverBreakThePasses) {
  TimeZoneGuard zone("Europe/Prague");
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 2048);
  for (int run = 0; run < 3000; ++run) {
    std::vector<std::uint8_t> input(length(random));
    for (auto& b : input) {
      b = static_cast<std::uint8_t>(byte(random));
    }
    input.insert(input.begin(), static_cast<std::uint8_t>(run % 4));  // every store shape
    RunSettingsPassesOn(input);
  }
}

}  // namespace
}  // namespace tockwell::testing
