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

  // For writing, also refuses a file or folder that cannot be written, and a missing file, with
  // the reason its creation failed for when it did.
  std::unique_ptr<StoreKey> Open(std::u16string_view path, StoreMode mode) override;
  // Also starts a new file when the file is not a readable database, keeping the old one beside
  // it as registry.db.damaged, or .damaged.2, .damaged.3 and on, never over an earlier one.
  // Refuses a folder that another user could change, and links in place of the file or its
  // journals.
  std::unique_ptr<StoreKey> Create(std::u16string_view path) override;
  std::string FailureReason() const override { return failure_.reason; }
  bool FailedBusy() const override { return failure_.busy; }
  std::string DamagedStoreKeptAs() const override { return damaged_kept_as_; }

  const std::filesystem::path& file() const { return file_; }

  // The latest failure, shared with the keys the store opened.
  struct Failure {
    std::string reason;
    bool busy = false;
  };

 private:
  std::unique_ptr<StoreKey> CreateKey(const std::string& path);

  std::filesystem::path file_;
  Failure failure_;
  // Why the latest Create failed: a file that is missing for writing is missing for that reason.
  std::string create_failure_;
  std::string damaged_kept_as_;
};

// ${XDG_CONFIG_HOME:-$HOME/.config}/tockwell/registry.db, HOME taken from the password database
// when it is not set; empty when no home folder can be found.
std::filesystem::path DefaultRegistryPath();

}  // namespace tockwell
