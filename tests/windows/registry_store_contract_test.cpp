#include <windows.h>

#include <string>

#include "platform/store/registry_store.h"
#include "tests/support/store_contract.h"

namespace tockwell::testing {
namespace {

// The contract's key is removed before and after, so each test starts without it.
struct RegistryStoreTraits {
  RegistryStoreTraits() { Remove(); }
  ~RegistryStoreTraits() { Remove(); }
  RegistryStoreTraits(const RegistryStoreTraits&) = delete;
  RegistryStoreTraits& operator=(const RegistryStoreTraits&) = delete;

  static void Remove() {
    const std::wstring path(kContractKey.begin(), kContractKey.end());
    RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
  }

  SettingsStore& store() { return registry; }
  RegistryStore registry;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Registry, StoreContract, ::testing::Types<RegistryStoreTraits>);

}  // namespace
}  // namespace tockwell::testing
