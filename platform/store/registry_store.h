#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/settings_store.h"

namespace tockwell {

// The current user's registry hive: every path is a key under HKEY_CURRENT_USER. A failure names
// the key; a key missing for writing is one.
class RegistryStore final : public SettingsStore {
 public:
  std::unique_ptr<StoreKey> Open(std::u16string_view path, StoreMode mode) override;
  std::unique_ptr<StoreKey> Create(std::u16string_view path) override;
  std::string FailureReason() const override { return failure_reason_; }

 private:
  std::string failure_reason_;
  // Why the latest Create failed: a key that is missing for writing is missing for that reason.
  std::string create_failure_;
};

}  // namespace tockwell
