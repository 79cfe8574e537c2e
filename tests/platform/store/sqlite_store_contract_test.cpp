/*
 * Runs the shared store contract against the SQLite store over a temporary folder.
 */
#include "platform/store/sqlite_store.h"
#include "tests/support/store_contract.h"
#include "tests/support/temp_config_dir.h"

namespace tockwell::testing {
namespace {

struct SqliteStoreTraits {
  SettingsStore& store() { return sqlite; }
  // Declared first, so the folder exists before the path is chosen.
  TempConfigDir config;
  SqliteStore sqlite{DefaultRegistryPath()};
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, StoreContract, ::testing::Types<SqliteStoreTraits>);

}  // namespace
}  // namespace tockwell::testing
