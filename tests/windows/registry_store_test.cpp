#include "platform/store/registry_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/alarm_settings.h"
#include "core/local_time.h"
#include "core/registry_layout.h"

namespace tockwell {
namespace {

constexpr wchar_t kKeyPath[] = L"Software\\Quillon\\Tockwell";
constexpr wchar_t kVendorPath[] = L"Software\\Quillon";

// A registry value exactly as the registry returns it.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;

  friend bool operator==(const RawValue&, const RawValue&) = default;
  friend std::ostream& operator<<(std::ostream& out, const RawValue& value) {
    out << "type " << value.type << ", " << value.data.size() << " bytes:";
    for (BYTE b : value.data) {
      out << ' ' << static_cast<int>(b);
    }
    return out;
  }
};

RawValue Dword(DWORD value) {
  return {
      REG_DWORD,
      {BYTE(value & 0xFF), BYTE(value >> 8 & 0xFF), BYTE(value >> 16 & 0xFF), BYTE(value >> 24)}};
}

RawValue Sz(std::wstring_view text) {
  RawValue value{REG_SZ, {}};
  for (wchar_t unit : text) {
    value.data.push_back(BYTE(unit & 0xFF));
    value.data.push_back(BYTE(unit >> 8));
  }
  value.data.insert(value.data.end(), {0, 0});
  return value;
}

using ValueMap = std::map<std::wstring, RawValue>;

// Every value of the key, listed by the registry itself; nothing when the key does not exist.
std::optional<ValueMap> ValuesOf(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  ValueMap values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD name_length = 256;
    BYTE data[1024];
    DWORD size = sizeof data;
    DWORD type = REG_NONE;
    if (RegEnumValueW(key, index, name, &name_length, nullptr, &type, data, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    values[std::wstring(name, name_length)] = RawValue{type, {data, data + size}};
  }
  RegCloseKey(key);
  return values;
}

std::optional<RawValue> ValueOf(const wchar_t* name) {
  auto values = ValuesOf(kKeyPath);
  if (!values || !values->contains(name)) {
    return std::nullopt;
  }
  return values->at(name);
}

void PutValue(const wchar_t* name, const RawValue& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  static const BYTE kNoData = 0;
  EXPECT_EQ(
      RegSetValueExW(key, name, 0, value.type, value.data.empty() ? &kNoData : value.data.data(),
                     static_cast<DWORD>(value.data.size())),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void CreateEmptyKey() {
  HKEY key = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

void DeleteValue(const wchar_t* name) {
  EXPECT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, kKeyPath, name), ERROR_SUCCESS);
}

void DeleteTree(const wchar_t* path) {
  RegDeleteTreeW(HKEY_CURRENT_USER, path);
  RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

const ValueMap& DefaultValues() {
  static const ValueMap values = {
      {L"sound_file", Sz(L"rock_classic.mp3")},
      {L"Mo", Dword(0)},
      {L"Tu", Dword(0)},
      {L"We", Dword(0)},
      {L"Th", Dword(0)},
      {L"Fr", Dword(0)},
      {L"Sa", Dword(0)},
      {L"Su", Dword(0)},
      {L"talk", Dword(0)},
      {L"alarm_on", Dword(0)},
      {L"suptalk", Dword(0)},
      {L"alarm_hour", Dword(7)},
      {L"alarm_min", Dword(0)},
      {L"alarm_sec", Dword(0)},
  };
  return values;
}

// The passes against the real registry of the Wine prefix, with the Windows build's own clock.
class RegistryPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    // The C runtime would parse a zone name in TZ as its own format; the system zone is wanted.
    _putenv_s("TZ", "");
    _tzset();
    DeleteTree(kVendorPath);
  }
  void TearDown() override { DeleteTree(kVendorPath); }

  AlarmSettings Load() {
    AlarmSettings settings;
    LoadSettings(store_, calendar_, settings);
    return settings;
  }

  RegistryStore store_;
  SystemCalendar calendar_;
};

TEST_F(RegistryPasses, FirstStartCreatesTheKeyWithTheFourteenValuesByteForByte) {
  ASSERT_FALSE(ValuesOf(kVendorPath));
  EnsureStoredDefaults(store_);
  EXPECT_EQ(ValuesOf(kKeyPath), DefaultValues());

  AlarmSettings loaded = Load();
  AlarmSettings expected;
  expected.sound_file = u"rock_classic.mp3";
  expected.alarm_time = loaded.alarm_time;
  EXPECT_EQ(loaded, expected);
  LocalTimeFields alarm = calendar_.FieldsOf(loaded.alarm_time);
  EXPECT_EQ((std::tuple{alarm.hour, alarm.minute, alarm.second}), (std::tuple{7, 0, 0}));
}

TEST_F(RegistryPasses, ExistingKeyIsNeverChangedByDefaults) {
  struct Case {
    const char* label;
    std::function<void()> prepare;
  };
  const Case cases[] = {
      {"empty key", [] { CreateEmptyKey(); }},
      {"talk missing",
       [this] {
         EnsureStoredDefaults(store_);
         DeleteValue(L"talk");
       }},
      {"alarm_on as text",
       [this] {
         EnsureStoredDefaults(store_);
         PutValue(L"alarm_on", Sz(L"1"));
       }},
      {"sound_file without its NUL",
       [this] {
         EnsureStoredDefaults(store_);
         PutValue(L"sound_file", {REG_SZ, {'a', 0}});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteTree(kVendorPath);
    c.prepare();
    auto before = ValuesOf(kKeyPath);
    ASSERT_TRUE(before);
    EnsureStoredDefaults(store_);
    EXPECT_EQ(ValuesOf(kKeyPath), before);
  }
}

TEST_F(RegistryPasses, StoredValuesLoadAndSaveBack) {
  struct Case {
    const char* label;
    const wchar_t* name;
    RawValue stored;
    std::function<void(const AlarmSettings&, const LocalTimeFields& alarm)> check_loaded;
    RawValue saved;
  };
  const std::wstring longest_path(259, L'p');
  const Case cases[] = {
      {"only the low 16 bits of the hour count", L"alarm_hour", Dword(0x10007),
       [](auto&, auto& alarm) { EXPECT_EQ(alarm.hour, 7); }, Dword(7)},
      {"alarm_on 2 is kept as it is", L"alarm_on", Dword(2),
       [](auto& settings, auto&) { EXPECT_EQ(settings.alarm_on, 2); }, Dword(2)},
      {"a string with no data is an empty path", L"sound_file", RawValue{REG_SZ, {}},
       [](auto& settings, auto&) { EXPECT_EQ(settings.sound_file, u""); }, Sz(L"")},
      {"a 259-character path loads whole", L"sound_file", Sz(longest_path),
       [](auto& settings, auto&) { EXPECT_EQ(settings.sound_file, std::u16string(259, u'p')); },
       Sz(longest_path)},
      {"a shorter value of another type fills the low bytes", L"alarm_on",
       RawValue{REG_BINARY, {5, 0}}, [](auto& settings, auto&) { EXPECT_EQ(settings.alarm_on, 5); },
       Dword(5)},
      {"a larger value leaves the field alone", L"talk",
       RawValue{REG_QWORD, {9, 0, 0, 0, 1, 0, 0, 0}},
       [](auto& settings, auto&) { EXPECT_EQ(settings.talk, 0); }, Dword(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DeleteTree(kVendorPath);
    EnsureStoredDefaults(store_);
    PutValue(c.name, c.stored);
    AlarmSettings settings = Load();
    c.check_loaded(settings, calendar_.FieldsOf(settings.alarm_time));
    SaveSettings(store_, calendar_, settings);
    EXPECT_EQ(ValueOf(c.name), c.saved);
    EXPECT_EQ(ValuesOf(kKeyPath)->size(), 14u);
  }
}

TEST_F(RegistryPasses, DeletedKeyMakesSaveWriteNothingAndTheNextStartRecreatesIt) {
  EnsureStoredDefaults(store_);
  AlarmSettings settings = Load();
  settings.alarm_on = 1;
  DeleteTree(kKeyPath);

  const StoreOutcome saved = SaveSettings(store_, calendar_, settings);
  EXPECT_FALSE(saved.ok) << "a save that landed nowhere";
  EXPECT_EQ(saved.reason,
            "the registry key HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell does not exist");
  EXPECT_FALSE(ValuesOf(kKeyPath));
  EXPECT_EQ(ValuesOf(kVendorPath), ValueMap{});

  EnsureStoredDefaults(store_);
  EXPECT_EQ(ValuesOf(kKeyPath), DefaultValues());
}

// Gives the key a list of rights that lets everyone read it and nobody change it, as a key that an
// administrator's tool or a policy locked; nothing when the key is not there.
void LockAgainstWriting(const wchar_t* path) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, WRITE_DAC, &key), ERROR_SUCCESS) << path;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(
      AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  std::vector<BYTE> list(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone));
  auto* acl = reinterpret_cast<ACL*>(list.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(list.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, KEY_READ | WRITE_DAC, everyone));
  SECURITY_DESCRIPTOR descriptor{};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
  FreeSid(everyone);
  RegCloseKey(key);
}

// Every right for everyone again, so that the test can remove the key.
void Unlock(const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, WRITE_DAC, &key) != ERROR_SUCCESS) {
    return;
  }
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor);
  RegCloseKey(key);
}

// A key that the user may not write, or that cannot be made, is a failure with its reason at each
// pass that would write, never a first start and never a save that landed; what the key held
// stays. Wine 8 checks a key's own rights when it is opened, but not its parent's when a key is
// made under it: the key that cannot be made is one under a volatile parent, which the registry
// refuses to hold a lasting key.
TEST_F(RegistryPasses, KeyThatTheUserMayNotWriteOrMakeFailsEverySaveWithItsReason) {
  const std::string key_named = "the registry key HKEY_CURRENT_USER\\Software\\Quillon\\Tockwell: ";
  struct Row {
    const char* name;
    std::function<void()> make_it_so;
    const char* reason_says;
    bool defaults_fail;
    bool found;
  };
  const Row rows[] = {
      {"the settings' key may not be written",
       [this] {
         EnsureStoredDefaults(store_);
         PutValue(L"alarm_on", Dword(1));
         LockAgainstWriting(kKeyPath);
       },
       "denied", false, true},
      {"the settings' key cannot be made",
       [] {
         HKEY vendor = nullptr;
         ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kVendorPath, 0, nullptr, REG_OPTION_VOLATILE,
                                   KEY_READ, nullptr, &vendor, nullptr),
                   ERROR_SUCCESS);
         RegCloseKey(vendor);
       },
       "volatile", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteTree(kVendorPath);
    row.make_it_so();
    const std::optional<ValueMap> before = ValuesOf(kKeyPath);
    RegistryStore store;  // a fresh start

    const StoreOutcome defaults = EnsureStoredDefaults(store);
    EXPECT_EQ(defaults.ok, !row.defaults_fail) << defaults.reason;
    AlarmSettings settings;
    const StoreOutcome loaded = LoadSettings(store, calendar_, settings);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.found, row.found);
    const StoreOutcome writable = CanSaveSettings(store);
    EXPECT_FALSE(writable.ok);
    EXPECT_TRUE(writable.reason.starts_with(key_named)) << writable.reason;
    EXPECT_NE(writable.reason.find(row.reason_says), std::string::npos) << writable.reason;
    settings.talk = 1;
    const StoreOutcome saved = SaveSettings(store, calendar_, settings);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.reason, writable.reason);
    EXPECT_EQ(ValuesOf(kKeyPath), before);
    Unlock(kKeyPath);
  }
}

constexpr std::byte kUntouched{0xAB};

TEST_F(RegistryPasses, KeysAreOpenedWithTheAccessOfTheirMode) {
  EXPECT_FALSE(store_.Open(layout::kKeyPath, StoreMode::Read));
  EXPECT_FALSE(store_.Open(layout::kKeyPath, StoreMode::Write));
  EXPECT_FALSE(ValuesOf(kVendorPath));

  EnsureStoredDefaults(store_);
  const std::byte one[] = {std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
  auto reader = store_.Open(layout::kKeyPath, StoreMode::Read);
  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->Set(layout::kAlarmOn, REG_DWORD, one));
  EXPECT_EQ(ValueOf(L"alarm_on"), Dword(0));

  auto writer = store_.Open(layout::kKeyPath, StoreMode::Write);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->Set(layout::kAlarmOn, REG_DWORD, one));
  EXPECT_EQ(ValueOf(L"alarm_on"), Dword(1));
  std::byte buffer[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_EQ(writer->Query(layout::kAlarmOn, buffer).status, QueryStatus::Failed);
}

TEST_F(RegistryPasses, QueryCopiesOnlyDataThatFits) {
  EnsureStoredDefaults(store_);
  auto key = store_.Open(layout::kKeyPath, StoreMode::Read);
  ASSERT_TRUE(key);
  std::vector<std::byte> small(33, kUntouched);

  QueryResult too_large = key->Query(layout::kSoundFile, small);
  EXPECT_EQ(too_large.status, QueryStatus::MoreData);
  EXPECT_EQ(too_large.type, REG_SZ);
  EXPECT_EQ(too_large.size, 34u);
  EXPECT_EQ(small, std::vector<std::byte>(33, kUntouched));

  EXPECT_EQ(key->Query(u"no_such_value", small).status, QueryStatus::NotFound);
  EXPECT_EQ(small, std::vector<std::byte>(33, kUntouched));

  std::vector<std::byte> exact(34, kUntouched);
  QueryResult fits = key->Query(layout::kSoundFile, exact);
  EXPECT_EQ(fits.status, QueryStatus::Ok);
  EXPECT_EQ(fits.size, 34u);
  EXPECT_EQ(exact[0], std::byte{'r'});
  EXPECT_EQ(exact[33], std::byte{0});
}

TEST_F(RegistryPasses, StringsAreStoredWithExactlyTheBytesGiven) {
  // The registry counts an extra NUL for string data that lacks one when a NUL follows it in
  // memory; a store must not let that change what it was given.
  auto key = store_.Create(layout::kKeyPath);
  ASSERT_TRUE(key);
  const char16_t text[] = u"abc";
  auto bytes = std::as_bytes(std::span(text)).first(6);
  EXPECT_TRUE(key->Set(u"probe", REG_SZ, bytes));
  EXPECT_EQ(ValueOf(L"probe"), (RawValue{REG_SZ, {'a', 0, 'b', 0, 'c', 0}}));
}

}  // namespace
}  // namespace tockwell
