#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tockwell {

// Registry value types, numbered as the Windows registry numbers them.
enum class ValueType : std::uint32_t {
  None = 0,
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  Dword = 4,         // REG_DWORD
};

enum class StoreMode { Read, Write };

enum class QueryStatus {
  Ok,        // the data was copied
  NotFound,  // no such value
  MoreData,  // the data is larger than the buffer; type and size are reported, nothing copied
  Failed,    // anything else
};

struct QueryResult {
  QueryStatus status = QueryStatus::Failed;
  std::uint32_t type = 0;  // a ValueType number, or any other number the store holds
  std::size_t size = 0;    // the data's size in bytes
};

// One open key. Destroying it closes it; a key opened for writing commits what was set
// when it closes, so a pass lands whole or not at all.
class StoreKey {
 public:
  virtual ~StoreKey() = default;
  // Copies the value's data into the buffer when it fits; copies nothing otherwise.
  virtual QueryResult Query(std::u16string_view name, std::span<std::byte> buffer) = 0;
  // Creates or replaces a value; fails on a key opened for reading.
  virtual bool Set(std::u16string_view name, std::uint32_t type,
                   std::span<const std::byte> data) = 0;
  // Ends the key's transaction now: true when everything set through it is stored. Closing
  // the key without this commits too, but cannot say that it failed.
  virtual bool Commit() = 0;
};

// A hive of keys under the current user, addressed by backslash-separated paths.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Opens an existing key; nothing when it does not exist or cannot be opened.
  virtual std::unique_ptr<StoreKey> Open(std::u16string_view path, StoreMode mode) = 0;
  // Creates the key and its missing parents, or opens it when it exists, for reading and writing.
  virtual std::unique_ptr<StoreKey> Create(std::u16string_view path) = 0;
  // Why an operation failed since the latest Open or Create, in words a user can act on. Empty
  // when nothing failed, and when an Open for reading found the store readable but without the
  // key (a first start). A key missing for writing is a failure: a save there would be lost.
  virtual std::string FailureReason() const = 0;
  // Whether that failure was another program holding the store for the moment, which a later
  // try may get past, rather than a store that cannot take the settings at all.
  virtual bool FailedBusy() const { return false; }
  // Where the latest Create kept a damaged store that it replaced with a new, empty one; empty
  // when it replaced none.
  virtual std::string DamagedStoreKeptAs() const { return {}; }
};

}  // namespace tockwell
