#include "tests/support/memory_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tockwell::testing {

namespace {

char16_t FoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c;
}

}  // namespace

StoredValue DwordValue(std::uint32_t value) {
  return {static_cast<std::uint32_t>(ValueType::Dword),
          {std::byte(value & 0xFF), std::byte((value >> 8) & 0xFF), std::byte((value >> 16) & 0xFF),
           std::byte((value >> 24) & 0xFF)}};
}

StoredValue StringValue(std::u16string_view text) {
  StoredValue value{static_cast<std::uint32_t>(ValueType::String), {}};
  for (char16_t unit : text) {
    value.data.push_back(std::byte(unit & 0xFF));
    value.data.push_back(std::byte(unit >> 8));
  }
  value.data.push_back(std::byte{0});
  value.data.push_back(std::byte{0});
  return value;
}

bool MemoryStore::CaseInsensitiveLess::operator()(const std::u16string& a,
                                                  const std::u16string& b) const {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char16_t x, char16_t y) { return FoldAscii(x) < FoldAscii(y); });
}

class MemoryKey final : public StoreKey {
 public:
  MemoryKey(MemoryStore& store, std::u16string path, bool writable)
      : store_(store), path_(std::move(path)), writable_(writable) {}

  QueryResult Query(std::u16string_view name, std::span<std::byte> buffer) override {
    auto key = store_.keys_.find(path_);
    if (key == store_.keys_.end()) {
      return {};
    }
    auto value = key->second.find(std::u16string(name));
    if (value == key->second.end()) {
      return {QueryStatus::NotFound, 0, 0};
    }
    const StoredValue& stored = value->second;
    if (stored.data.size() > buffer.size()) {
      return {QueryStatus::MoreData, stored.type, stored.data.size()};
    }
    if (!stored.data.empty()) {
      std::memcpy(buffer.data(), stored.data.data(), stored.data.size());
    }
    return {QueryStatus::Ok, stored.type, stored.data.size()};
  }

  bool Set(std::u16string_view name, std::uint32_t type, std::span<const std::byte> data) override {
    auto key = store_.keys_.find(path_);
    if (!writable_ || key == store_.keys_.end()) {
      return false;
    }
    key->second[std::u16string(name)] = StoredValue{type, {data.begin(), data.end()}};
    ++store_.writes;
    return true;
  }

  bool Commit() override { return true; }

 private:
  MemoryStore& store_;
  std::u16string path_;
  bool writable_;
};

void MemoryStore::FailOpens(int count, std::string reason, bool busy) {
  failing_opens_ = count;
  failing_reason_ = std::move(reason);
  failing_busy_ = busy;
}

void MemoryStore::ReplaceAsDamaged(std::string kept_as) {
  damage_to_replace_ = std::move(kept_as);
}

bool MemoryStore::FailsThisOpen() {
  ++opens;
  failure_reason_.clear();
  failed_busy_ = false;
  damaged_kept_as_.clear();
  if (failing_opens_ == 0) {
    return false;
  }
  if (failing_opens_ > 0) {
    --failing_opens_;
  }
  failure_reason_ = failing_reason_;
  failed_busy_ = failing_busy_;
  return true;
}

std::unique_ptr<StoreKey> MemoryStore::Open(std::u16string_view path, StoreMode mode) {
  if (FailsThisOpen()) {
    return nullptr;
  }
  if (!damage_to_replace_.empty() || !HasKey(path)) {
    if (mode == StoreMode::Write) {
      failure_reason_ = refuse_create ? "the key cannot be created" : "the key does not exist";
    }
    return nullptr;
  }
  if (mode == StoreMode::Write && !refuse_writes.empty()) {
    failure_reason_ = refuse_writes;
    return nullptr;
  }
  return std::make_unique<MemoryKey>(*this, std::u16string(path), mode == StoreMode::Write);
}

std::unique_ptr<StoreKey> MemoryStore::Create(std::u16string_view path) {
  if (FailsThisOpen()) {
    return nullptr;
  }
  if (refuse_create) {
    failure_reason_ = "the key cannot be created";
    return nullptr;
  }
  if (!damage_to_replace_.empty()) {
    keys_.clear();
    damaged_kept_as_ = std::exchange(damage_to_replace_, {});
  }
  for (std::size_t end = path.find(u'\\');; end = path.find(u'\\', end + 1)) {
    keys_[std::u16string(path.substr(0, end))];
    if (end == std::u16string_view::npos) {
      break;
    }
  }
  return std::make_unique<MemoryKey>(*this, std::u16string(path), true);
}

bool MemoryStore::HasKey(std::u16string_view path) const {
  return keys_.contains(std::u16string(path));
}

void MemoryStore::RemoveKey(std::u16string_view path) {
  keys_.erase(std::u16string(path));
}

std::optional<StoredValue> MemoryStore::Get(std::u16string_view path,
                                            std::u16string_view name) const {
  auto key = keys_.find(std::u16string(path));
  if (key == keys_.end()) {
    return std::nullopt;
  }
  auto value = key->second.find(std::u16string(name));
  if (value == key->second.end()) {
    return std::nullopt;
  }
  return value->second;
}

void MemoryStore::Put(std::u16string_view path, std::u16string_view name, StoredValue value) {
  keys_[std::u16string(path)][std::u16string(name)] = std::move(value);
}

void MemoryStore::Remove(std::u16string_view path, std::u16string_view name) {
  auto key = keys_.find(std::u16string(path));
  if (key != keys_.end()) {
    key->second.erase(std::u16string(name));
  }
}

std::size_t MemoryStore::ValueCount(std::u16string_view path) const {
  auto key = keys_.find(std::u16string(path));
  return key == keys_.end() ? 0 : key->second.size();
}

}  // namespace tockwell::testing
