/*
 * Runs the linked GoogleTest cases with a PrivateSessionBus registered as their global
 * environment.
 */
#include <gtest/gtest.h>

#include "tests/platform/system/private_bus.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new tockwell::testing::PrivateSessionBus);
  return RUN_ALL_TESTS();
}
