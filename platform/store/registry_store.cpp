#include "platform/store/registry_store.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"

namespace tockwell {

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "registry names are UTF-16");
static_assert(KEY_READ == 0x20019 && KEY_WRITE == 0x20006 && (KEY_READ | KEY_WRITE) == 0x2001F);

struct KeyCloser {
  void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// NUL-terminated copy; a name cut at an embedded NUL is what the registry would see anyway.
std::wstring WideText(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The system's own words for an error code, in English where the system has them.
std::string ErrorText(LSTATUS status) {
  wchar_t* raw = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(status), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
      reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(raw, &LocalFree);
  std::string text;
  for (DWORD i = 0; i < length; ++i) {
    text.push_back(raw[i] < 0x80 ? static_cast<char>(raw[i]) : '?');
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  // TRANSLATORS: %d is the registry's error number.
  return text.empty() ? FormatUtf8(Tr(u"registry error %d"), {static_cast<long>(status)}) : text;
}

std::string KeyName(std::u16string_view path) {
  return "HKEY_CURRENT_USER\\" + ToUtf8(path).value_or(std::string());
}

// The key named, so that a user who reads "Access is denied" knows where to look.
std::string KeyReason(std::u16string_view path, LSTATUS status) {
  // TRANSLATORS: %1$s is the registry key's full name, %2$s the system's words for the error.
  return FormatUtf8(Tr(u"the registry key %1$s: %2$s"), {KeyName(path), ErrorText(status)});
}

class RegistryKey final : public StoreKey {
 public:
  RegistryKey(KeyHandle handle, std::u16string_view path, std::string& failure_reason)
      : handle_(std::move(handle)), path_(path), failure_reason_(failure_reason) {}

  QueryResult Query(std::u16string_view name, std::span<std::byte> buffer) override {
    // A scratch copy, because the registry leaves the buffer undefined when the data does not
    // fit, and a caller's buffer must stay untouched then. Never empty: a null data pointer
    // would ask for the size only and report success for any value.
    std::vector<BYTE> scratch(buffer.size() + 1);
    DWORD type = REG_NONE;
    DWORD size = static_cast<DWORD>(buffer.size());
    LSTATUS status = RegQueryValueExW(handle_.get(), WideText(name).c_str(), nullptr, &type,
                                      scratch.data(), &size);
    QueryResult result{QueryStatus::Failed, type, size};
    switch (status) {
      case ERROR_SUCCESS:
        std::memcpy(buffer.data(), scratch.data(), size);
        result.status = QueryStatus::Ok;
        break;
      case ERROR_MORE_DATA:
        result.status = QueryStatus::MoreData;
        break;
      case ERROR_FILE_NOT_FOUND:
        result = QueryResult{QueryStatus::NotFound, 0, 0};
        break;
      default:
        result = QueryResult{};
        break;
    }
    return result;
  }

  bool Set(std::u16string_view name, std::uint32_t type, std::span<const std::byte> data) override {
    // For string types the registry peeks at the code unit just past the data and, when that is
    // a NUL and the last one is not, stores one more. Data taken from the middle of a buffer
    // would then grow, and the peek reads past it: hand over a copy followed by a non-NUL unit.
    std::vector<BYTE> copy(data.size() + 2, 0xFF);
    if (!data.empty()) {
      std::memcpy(copy.data(), data.data(), data.size());
    }
    const LSTATUS status = RegSetValueExW(handle_.get(), WideText(name).c_str(), 0, type,
                                          copy.data(), static_cast<DWORD>(data.size()));
    if (status != ERROR_SUCCESS) {
      failure_reason_ = KeyReason(path_, status);
      return false;
    }
    return true;
  }

  // The registry writes each value as it is set; there is nothing left to commit.
  bool Commit() override { return true; }

 private:
  KeyHandle handle_;
  std::u16string path_;
  std::string& failure_reason_;
};

}  // namespace

std::unique_ptr<StoreKey> RegistryStore::Open(std::u16string_view path, StoreMode mode) {
  HKEY raw = nullptr;
  REGSAM access = mode == StoreMode::Read ? KEY_READ : KEY_WRITE;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, WideText(path).c_str(), 0, access, &raw);
  KeyHandle handle(raw);
  failure_reason_.clear();
  if (status == ERROR_FILE_NOT_FOUND) {
    // No key: for reading a first start, and no failure; a save there would be lost.
    if (mode == StoreMode::Write) {
      failure_reason_ =
          !create_failure_.empty()
              ? create_failure_
              // TRANSLATORS: %s is the registry key's full name.
              : FormatUtf8(Tr(u"the registry key %s does not exist"), {KeyName(path)});
    }
    return nullptr;
  }
  if (status != ERROR_SUCCESS || !handle) {
    failure_reason_ = KeyReason(path, status);
    return nullptr;
  }
  return std::make_unique<RegistryKey>(std::move(handle), path, failure_reason_);
}

std::unique_ptr<StoreKey> RegistryStore::Create(std::u16string_view path) {
  HKEY raw = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CURRENT_USER, WideText(path).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &raw, nullptr);
  KeyHandle handle(raw);
  failure_reason_.clear();
  create_failure_.clear();
  if (status != ERROR_SUCCESS || !handle) {
    failure_reason_ = KeyReason(path, status);
    create_failure_ = failure_reason_;
    return nullptr;
  }
  return std::make_unique<RegistryKey>(std::move(handle), path, failure_reason_);
}

}  // namespace tockwell
