#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/settings_store.h"

namespace tockwell::testing {

struct StoredValue {
  std::uint32_t type = 0;
  std::vector<std::byte> data;

  friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

StoredValue DwordValue(std::uint32_t value);
StoredValue StringValue(std::u16string_view text);  // UTF-16LE with its NUL

// A registry in memory with the store's semantics: case-insensitive paths and names,
// read handles refuse writes, queries copy nothing unless the data fits.
class MemoryStore final : public SettingsStore {
 public:
  std::unique_ptr<StoreKey> Open(std::u16string_view path, StoreMode mode) override;
  std::unique_ptr<StoreKey> Create(std::u16string_view path) override;
  std::string FailureReason() const override { return failure_reason_; }
  bool FailedBusy() const override { return failed_busy_; }
  std::string DamagedStoreKeptAs() const override { return damaged_kept_as_; }

  // The next `count` Open and Create calls fail with the reason, as a store that another
  // process holds (busy), or that cannot be read at all (a negative count: every call).
  void FailOpens(int count, std::string reason, bool busy = true);
  // The next Create starts the store afresh, as after setting a damaged one aside there.
  void ReplaceAsDamaged(std::string kept_as);

  bool HasKey(std::u16string_view path) const;
  void RemoveKey(std::u16string_view path);
  std::optional<StoredValue> Get(std::u16string_view path, std::u16string_view name) const;
  void Put(std::u16string_view path, std::u16string_view name, StoredValue value);
  void Remove(std::u16string_view path, std::u16string_view name);
  std::size_t ValueCount(std::u16string_view path) const;

  bool refuse_create = false;
  // Opens for writing fail with this reason, as from a file or a key the user may not write.
  std::string refuse_writes;
  int writes = 0;  // successful Set calls
  int opens = 0;   // Open and Create calls, failed ones included

 private:
  struct CaseInsensitiveLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
  };
  using Values = std::map<std::u16string, StoredValue, CaseInsensitiveLess>;
  friend class MemoryKey;

  bool FailsThisOpen();

  std::map<std::u16string, Values, CaseInsensitiveLess> keys_;
  int failing_opens_ = 0;
  std::string failing_reason_;
  bool failing_busy_ = true;
  std::string failure_reason_;
  bool failed_busy_ = false;
  std::string damage_to_replace_;
  std::string damaged_kept_as_;
};

}  // namespace tockwell::testing
