#include "tests/support/memory_store.h"
#include "tests/support/store_contract.h"

namespace tockwell::testing {
namespace {

struct MemoryStoreTraits {
  SettingsStore& store() { return memory; }
  MemoryStore memory;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, StoreContract, ::testing::Types<MemoryStoreTraits>);

}  // namespace
}  // namespace tockwell::testing
