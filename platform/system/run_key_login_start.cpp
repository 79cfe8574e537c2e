#include "platform/system/run_key_login_start.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "core/text.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "platform/system/system_error_text.h"

namespace tockwell {
namespace {

// A failure of the registry, as the engine shows it after its own words: the pattern's %s is the
// system's words for the code.
[[noreturn]] void Fail(std::u16string_view pattern, LONG code) {
  const std::u16string words = SystemErrorText(static_cast<DWORD>(code));
  throw TockwellError(HRESULT_FROM_WIN32(static_cast<DWORD>(code)), FormatUtf8(pattern, {words}));
}

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A value's bytes and type; nothing when the key or the value is missing.
bool ReadValue(const wchar_t* subkey, DWORD* type, std::vector<BYTE>* data) {
  Key key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, key.out()) != ERROR_SUCCESS) {
    return false;
  }
  DWORD size = 0;
  if (::RegQueryValueExW(key.get(), RunKeyLoginStart::kValueName, nullptr, type, nullptr, &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  // Room for a NUL that the value may lack.
  data->assign(size + sizeof(wchar_t), 0);
  return ::RegQueryValueExW(key.get(), RunKeyLoginStart::kValueName, nullptr, type, data->data(),
                            &size) == ERROR_SUCCESS;
}

// The program that a Run value starts: the quoted path, or the text up to the first space.
std::wstring ProgramOf(std::wstring command) {
  const auto start = command.find_first_not_of(L' ');
  if (start == std::wstring::npos) {
    return {};
  }
  command.erase(0, start);
  if (command[0] == L'"') {
    const auto end = command.find(L'"', 1);
    return command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
  }
  return command.substr(0, command.find(L' '));
}

void DeleteValue(const wchar_t* subkey, std::u16string_view what) {
  Key key;
  LONG result = ::RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_SET_VALUE, key.out());
  if (result == ERROR_SUCCESS) {
    result = ::RegDeleteValueW(key.get(), RunKeyLoginStart::kValueName);
  }
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
    Fail(what, result);
  }
}

}  // namespace

std::wstring RunningProgramPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    // A full buffer may hold a cut path.
    if (length < path.size()) {
      return std::wstring(path.data(), length);
    }
    if (path.size() >= 32768) {
      return {};
    }
    path.resize(path.size() * 2);
  }
}

RunKeyLoginStart::RunKeyLoginStart(std::wstring program) : program_(std::move(program)) {}

bool RunKeyLoginStart::Enabled() const {
  DWORD type = 0;
  std::vector<BYTE> data;
  if (!ReadValue(kRunKey, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  std::wstring command(reinterpret_cast<const wchar_t*>(data.data()));
  if (type == REG_EXPAND_SZ) {
    std::vector<wchar_t> expanded(32768);
    if (::ExpandEnvironmentStringsW(command.c_str(), expanded.data(),
                                    static_cast<DWORD>(expanded.size())) != 0) {
      command = expanded.data();
    }
  }
  const std::wstring program = ProgramOf(command);
  // Paths compare as the file system does, without regard to case.
  if (::CompareStringOrdinal(program.c_str(), -1, program_.c_str(), -1, TRUE) != CSTR_EQUAL) {
    return false;
  }
  // The Task Manager's switch: an odd first byte means switched off.
  DWORD approved_type = 0;
  std::vector<BYTE> approved;
  return !(ReadValue(kApprovedKey, &approved_type, &approved) && approved_type == REG_BINARY &&
           (approved[0] & 1) != 0);
}

void RunKeyLoginStart::Enable() {
  if (program_.empty()) {
    throw TockwellError(kResultFail, TrUtf8(u"the path of the running program is not known"));
  }
  const std::wstring command = L"\"" + program_ + L"\"";
  Key key;
  LONG result = ::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  key.out(), nullptr);
  if (result == ERROR_SUCCESS) {
    result = ::RegSetValueExW(key.get(), kValueName, 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(command.c_str()),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
  if (result != ERROR_SUCCESS) {
    Fail(Tr(u"the Run list in the registry could not be changed: %s"), result);
  }
  DeleteValue(kApprovedKey, Tr(u"the Task Manager's start-up switch could not be reset: %s"));
}

void RunKeyLoginStart::Disable() {
  DeleteValue(kRunKey, Tr(u"the Run list in the registry could not be changed: %s"));
  DeleteValue(kApprovedKey, Tr(u"the Task Manager's start-up switch could not be removed: %s"));
}

}  // namespace tockwell
