#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/settings_store.h"

namespace tockwell {

// The registry of the current user, kept in one SQLite file that holds keys and typed values
// exactly as the registry would. A key opened for writing or created holds one transaction,
// committed when it closes.
class SqliteStore final : public SettingsStore {
 public:
  explicit SqliteStore(std::filesystem::path file);

  std::unique_ptr<StoreKey> Open(std::u16string_view path, StoreMode mode) override;
  // Also starts a new file, keeping the old one beside it, when the file is not a database.
  // Refuses a folder that another user could change, and links in place of the file or its
  // journals.
  std::unique_ptr<StoreKey> Create(std::u16string_view path) override;
  std::string FailureReason() const override { return failure_reason_; }

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::string failure_reason_;
};

// ${XDG_CONFIG_HOME:-$HOME/.config}/tockwell/registry.db, HOME taken from the password database
// when it is not set; empty when no home folder can be found.
std::filesystem::path DefaultRegistryPath();

}  // namespace tockwell
