#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "res/resource.h"

namespace {

constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr WORD kCzech = MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT);           // 1029

struct ModuleFreer {
  void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer>;

// The built MFCTockwell.exe, opened for its resources only.
class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module_) << "cannot open " << ToNarrow(kProgramPath); }

  static std::string ToNarrow(std::wstring_view text) {
    return std::string(text.begin(), text.end());
  }

  // The bytes of one resource in exactly this language; empty when there is none.
  std::span<const BYTE> Resource(LPCWSTR type, WORD id, WORD language) {
    HRSRC found = FindResourceExW(module_.get(), type, MAKEINTRESOURCEW(id), language);
    if (found == nullptr) {
      return {};
    }
    auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module_.get(), found)));
    return {data, SizeofResource(module_.get(), found)};
  }

  static constexpr const wchar_t* kProgramPath = TOCKWELL_PROGRAM_PATH;
  Module module_{LoadLibraryExW(kProgramPath, nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
};

TEST_F(ProgramResources, MenuStringIsString101InUsEnglish) {
  const wchar_t* text = nullptr;
  int length = LoadStringW(module_.get(), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
  EXPECT_EQ(std::wstring(text, length), L"&About MFCTockwell...");
  EXPECT_FALSE(Resource(RT_STRING, IDS_ABOUTBOX / 16 + 1, kUsEnglish).empty());
}

TEST_F(ProgramResources, VersionBlockNamesTheProgramAndVersion1_0_0_1) {
  EXPECT_FALSE(Resource(RT_VERSION, 1, kUsEnglish).empty());
  DWORD size = GetFileVersionInfoSizeW(kProgramPath, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(kProgramPath, 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 0x40004u);
  EXPECT_EQ(fixed->dwFileType, 1u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04B0);

  struct Field {
    const wchar_t* name;
    const wchar_t* value;
  };
  const Field fields[] = {
      {L"CompanyName", L"TODO: <Company name>"},
      {L"FileDescription", L"MFCTockwell"},
      {L"FileVersion", L"1.0.0.1"},
      {L"InternalName", L"MFCTockwell.exe"},
      {L"LegalCopyright", L"TODO: (c) <Company name>.  All rights reserved."},
      {L"OriginalFilename", L"MFCTockwell.exe"},
      {L"ProductName", L"TODO: <Product name>"},
      {L"ProductVersion", L"1.0.0.1"},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(ToNarrow(field.name));
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
    wchar_t* value = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(std::wstring(value), field.value);
  }
}

TEST_F(ProgramResources, ManifestAsksForCommonControls6AsInvokerPerMonitorDpiOnWindows7To11) {
  auto bytes = Resource(RT_MANIFEST, 1, kUsEnglish);
  ASSERT_FALSE(bytes.empty());
  const std::string manifest(bytes.begin(), bytes.end());
  // A 64-bit process can only bind the 64-bit assembly.
  const std::string architecture = sizeof(void*) == 8 ? "amd64" : "x86";
  const std::string expected_patterns[] = {
      R"(<assemblyIdentity[^>]*\sname="Microsoft\.Windows\.Common-Controls")",
      R"(<assemblyIdentity[^>]*\sversion="6\.0\.0\.0")",
      R"(<assemblyIdentity[^>]*\sprocessorArchitecture=")" + architecture + '"',
      R"(<assemblyIdentity[^>]*\spublicKeyToken="6595b64144ccf1df")",
      R"(<assemblyIdentity[^>]*\slanguage="\*")",
      R"(<requestedExecutionLevel[^>]*\slevel="asInvoker")",
      R"(<requestedExecutionLevel[^>]*\suiAccess="false")",
      // Per-monitor version 2, and system awareness where Windows does not know it.
      R"(<dpiAware\s+xmlns="http://schemas\.microsoft\.com/SMI/2005/WindowsSettings">\s*true\s*</dpiAware>)",
      R"(<dpiAwareness\s+xmlns="http://schemas\.microsoft\.com/SMI/2016/WindowsSettings">\s*PerMonitorV2\s*,\s*System\s*</dpiAwareness>)",
      // Windows 7, 8, 8.1, and 10 and 11.
      R"(<supportedOS\s+Id="\{35138b9a-5d96-4fbd-8e2d-a2440225f93a\}"/>)",
      R"(<supportedOS\s+Id="\{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38\}"/>)",
      R"(<supportedOS\s+Id="\{1f676c76-80e1-4239-95bb-83d0f6d0da78\}"/>)",
      R"(<supportedOS\s+Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>)",
      R"(<compatibility\s+xmlns="urn:schemas-microsoft-com:compatibility\.v1">\s*<application>)",
  };
  for (const auto& pattern : expected_patterns) {
    EXPECT_TRUE(std::regex_search(manifest, std::regex(pattern))) << pattern;
  }

  // The loader must be able to build the program's activation context from it.
  ACTCTXW context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = kProgramPath;
  context.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE activation = CreateActCtxW(&context);
  EXPECT_NE(activation, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (activation != INVALID_HANDLE_VALUE) {
    ReleaseActCtx(activation);
  }
}

struct IconEntry {
  int size;          // pixels; 256 is written as 0 in the directory
  int colour_count;  // 16 for 4-bit images, 0 otherwise
  int bits;
  bool png;
};

// A group icon directory entry, as the resource stores it (14 bytes, packed).
struct GroupEntry {
  BYTE width, height, colour_count, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};

TEST_F(ProgramResources, Icon128HoldsTheThirteenImagesInOrder) {
  const IconEntry expected[] = {
      {48, 16, 4, false}, {32, 16, 4, false}, {24, 16, 4, false}, {16, 16, 4, false},
      {48, 0, 8, false},  {32, 0, 8, false},  {24, 0, 8, false},  {16, 0, 8, false},
      {256, 0, 32, true}, {48, 0, 32, false}, {32, 0, 32, false}, {24, 0, 32, false},
      {16, 0, 32, false},
  };
  auto group = Resource(RT_GROUP_ICON, IDR_MAINFRAME, kCzech);
  ASSERT_EQ(group.size(), 6u + 14u * 13u);
  WORD header[3];
  std::memcpy(header, group.data(), sizeof header);
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);  // an icon, not a cursor
  ASSERT_EQ(header[2], 13);

  for (int i = 0; i < 13; ++i) {
    SCOPED_TRACE("image " + std::to_string(i + 1));
    GroupEntry entry;
    const BYTE* raw = group.data() + 6 + 14 * i;
    std::memcpy(&entry, raw, 8);
    std::memcpy(&entry.bytes, raw + 8, 4);
    std::memcpy(&entry.id, raw + 12, 2);
    const IconEntry& want = expected[i];
    const int directory_size = want.size == 256 ? 0 : want.size;
    EXPECT_EQ(entry.width, directory_size);
    EXPECT_EQ(entry.height, directory_size);
    EXPECT_EQ(entry.colour_count, want.colour_count);
    EXPECT_EQ(entry.bits, want.bits);
    EXPECT_EQ(entry.id, i + 1);

    auto image = Resource(RT_ICON, entry.id, kCzech);
    ASSERT_EQ(image.size(), entry.bytes);
    if (want.png) {
      ASSERT_GE(image.size(), 24u);
      EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
      EXPECT_EQ(image[18] << 8 | image[19], 256);  // IHDR width, big-endian low half
    } else {
      BITMAPINFOHEADER bitmap;
      ASSERT_GE(image.size(), sizeof bitmap);
      std::memcpy(&bitmap, image.data(), sizeof bitmap);
      EXPECT_EQ(bitmap.biWidth, want.size);
      EXPECT_EQ(bitmap.biHeight, 2 * want.size);  // colour and mask
      EXPECT_EQ(bitmap.biBitCount, want.bits);
    }
    HICON icon =
        CreateIconFromResourceEx(const_cast<BYTE*>(image.data()), static_cast<DWORD>(image.size()),
                                 TRUE, 0x00030000, want.size, want.size, LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr);
    if (icon != nullptr) {
      DestroyIcon(icon);
    }
  }

  for (int size : {16, 32, 48, 256}) {
    HANDLE icon = LoadImageW(module_.get(), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size,
                             LR_DEFAULTCOLOR);
    EXPECT_NE(icon, nullptr) << size;
    if (icon != nullptr) {
      DestroyIcon(static_cast<HICON>(icon));
    }
  }
}

// A name or ordinal field of a dialog template: a string, or a number after 0xFFFF.
using NameOrNumber = std::variant<std::wstring, WORD>;

struct TemplateItem {
  DWORD help_id, extended_style, style;
  short x, y, width, height;
  DWORD id;
  NameOrNumber window_class, text;
  WORD creation_data;
};

struct DialogTemplate {
  WORD version, signature;
  DWORD help_id, extended_style, style;
  short x, y, width, height;
  NameOrNumber menu, window_class;
  std::wstring caption;
  WORD point_size, weight;
  BYTE italic, charset;
  std::wstring typeface;
  std::vector<TemplateItem> items;
};

// Reads an extended dialog template as the dialog manager does.
class TemplateReader {
 public:
  explicit TemplateReader(std::span<const BYTE> bytes) : bytes_(bytes) {}

  DialogTemplate Read() {
    DialogTemplate dialog{};
    dialog.version = Word();
    dialog.signature = Word();
    dialog.help_id = Dword();
    dialog.extended_style = Dword();
    dialog.style = Dword();
    const WORD count = Word();
    dialog.x = Short();
    dialog.y = Short();
    dialog.width = Short();
    dialog.height = Short();
    dialog.menu = NameOrOrdinal();
    dialog.window_class = NameOrOrdinal();
    dialog.caption = String();
    if ((dialog.style & DS_SETFONT) != 0) {
      dialog.point_size = Word();
      dialog.weight = Word();
      dialog.italic = Byte();
      dialog.charset = Byte();
      dialog.typeface = String();
    }
    for (WORD i = 0; i < count; ++i) {
      offset_ = (offset_ + 3) & ~std::size_t{3};
      TemplateItem item{};
      item.help_id = Dword();
      item.extended_style = Dword();
      item.style = Dword();
      item.x = Short();
      item.y = Short();
      item.width = Short();
      item.height = Short();
      item.id = Dword();
      item.window_class = NameOrOrdinal();
      item.text = NameOrOrdinal();
      item.creation_data = Word();
      offset_ += item.creation_data;
      dialog.items.push_back(item);
    }
    EXPECT_LE(offset_, bytes_.size()) << "the template ends early";
    return dialog;
  }

 private:
  WORD Word() {
    WORD value = 0;
    if (offset_ + sizeof value <= bytes_.size()) {
      std::memcpy(&value, bytes_.data() + offset_, sizeof value);
    }
    offset_ += sizeof value;
    return value;
  }
  short Short() { return static_cast<short>(Word()); }
  DWORD Dword() {
    const DWORD low = Word();
    return low | static_cast<DWORD>(Word()) << 16;
  }
  BYTE Byte() {
    const BYTE value = offset_ < bytes_.size() ? bytes_[offset_] : 0;
    ++offset_;
    return value;
  }
  std::wstring String() {
    std::wstring text;
    for (WORD unit = Word(); unit != 0 && offset_ <= bytes_.size(); unit = Word()) {
      text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
  }
  NameOrNumber NameOrOrdinal() {
    WORD first = 0;
    std::memcpy(&first, bytes_.data() + offset_, sizeof first);
    if (first == 0xFFFF) {
      Word();
      return Word();
    }
    return String();
  }

  std::span<const BYTE> bytes_;
  std::size_t offset_ = 0;
};

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;
constexpr DWORD kNoId = 0xFFFFFFFF;

struct ExpectedItem {
  DWORD id;
  NameOrNumber window_class, text;
  DWORD style;
  short x, y, width, height;
};

struct ExpectedDialog {
  const char* name;
  WORD id, language;
  DWORD style, extended_style;
  short width, height;
  const wchar_t* caption;
  WORD point_size, weight;
  BYTE charset;
  const wchar_t* typeface;
  std::vector<ExpectedItem> items;
};

std::string Describe(const NameOrNumber& field) {
  if (const auto* number = std::get_if<WORD>(&field)) {
    return "#" + std::to_string(*number);
  }
  const auto& text = std::get<std::wstring>(field);
  return std::string(text.begin(), text.end());
}

std::string Capitals(std::string text) {
  for (char& character : text) {
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  }
  return text;
}

TEST_F(ProgramResources, DialogTemplatesHoldTheirControlsInTabOrder) {
  const ExpectedDialog dialogs[] = {
      {"main window",
       IDD_MFCTOCKWELL_DIALOG,
       kUsEnglish,
       0x90CA00C0,
       WS_EX_APPWINDOW,
       188,
       87,
       L"Tockwell v1.08",
       8,
       400,
       EASTEUROPE_CHARSET,
       L"Microsoft Sans Serif",
       {
           {IDOK, kButtonAtom, L"Settings", 0x50010001, 7, 66, 50, 14},
           {IDCANCEL, kButtonAtom, L"E&xit", 0x50010000, 131, 66, 50, 14},
           {IDC_TIME_DISPLAY, kStaticAtom, L"00:00:00", 0x50020001, 7, 16, 174, 48},
           {IDC_STOP_SOUND, kButtonAtom, L"Stop sound", 0x50010000, 69, 66, 50, 14},
       }},
      {"settings",
       IDD_SETTINGS,
       kCzech,
       0x80C800C8,
       0,
       309,
       176,
       L"Settings",
       8,
       400,
       DEFAULT_CHARSET,
       L"MS Shell Dlg",
       {
           {IDOK, kButtonAtom, L"OK", 0x50010001, 198, 155, 50, 14},
           {IDCANCEL, kButtonAtom, L"Cancel", 0x50010000, 252, 155, 50, 14},
           {IDC_SOUND_FILE, kEditAtom, L"", 0x50810080, 49, 100, 100, 14},
           {IDC_ALARM_TIME, L"SysDateTimePick32", L"", 0x50010029, 49, 46, 100, 15},
           {IDC_ALARM_ON, kButtonAtom, L"Alarm On", 0x50010003, 157, 50, 45, 10},
           {IDC_OPEN_SOUND_FILE, kButtonAtom, L"Open sound file ...", 0x50010000, 159, 100, 100,
            14},
           {IDC_MONDAY, kButtonAtom, L"Mo", 0x50010003, 49, 75, 25, 10},
           {IDC_TUESDAY, kButtonAtom, L"Tu", 0x50010003, 76, 75, 24, 10},
           {IDC_WEDNESDAY, kButtonAtom, L"We", 0x50010003, 104, 75, 27, 10},
           {IDC_THURSDAY, kButtonAtom, L"Th", 0x50010003, 130, 75, 24, 10},
           {IDC_FRIDAY, kButtonAtom, L"Fr", 0x50010003, 157, 75, 23, 10},
           {IDC_SATURDAY, kButtonAtom, L"Sa", 0x50010003, 184, 75, 24, 10},
           {IDC_SUNDAY, kButtonAtom, L"Su", 0x50010003, 210, 75, 24, 10},
           {IDC_TALK, kButtonAtom, L"Talk each whole hour", 0x50010003, 48, 126, 83, 10},
           {IDC_SUPTALK, kButtonAtom, L"Suppress talking since 00:00 until 08:00", 0x50010003, 138,
            126, 144, 10},
       }},
      {"about box",
       IDD_ABOUTBOX,
       kUsEnglish,
       0x80C800C8,
       0,
       170,
       62,
       L"About MFCTockwell",
       8,
       0,
       DEFAULT_CHARSET,
       L"MS Shell Dlg",
       {
           {kNoId, kStaticAtom, WORD{IDR_MAINFRAME}, 0x50000003, 14, 14, 20, 20},
           {kNoId, kStaticAtom, L"Tockwell, Version 1.08", 0x50020080, 42, 14, 114, 8},
           {kNoId, kStaticAtom, L"Copyright \u00A9 2026 Quillon", 0x50020000, 42, 26, 114, 8},
           {IDOK, kButtonAtom, L"OK", 0x50030001, 113, 41, 50, 14},
       }},
      // Each label just before its field, so that its access key reaches the field; the
      // snooze length's arrows take the field before them as their own.
      {"alarm options",
       IDD_ALARM_OPTIONS,
       kUsEnglish,
       0x80C800C8,
       0,
       220,
       134,
       L"Alarm options",
       8,
       400,
       DEFAULT_CHARSET,
       L"MS Shell Dlg",
       {
           {IDC_SNOOZE_LABEL, kStaticAtom, L"&Snooze length:", 0x50000000, 7, 9, 78, 8},
           {IDC_SNOOZE_MINUTES, kEditAtom, L"", 0x50812080, 88, 7, 36, 14},
           {IDC_SNOOZE_SPIN, L"msctls_updown32", L"", 0x500000B6, 124, 7, 10, 14},
           {IDC_SNOOZE_UNIT, kStaticAtom, L"", 0x50000080, 128, 9, 60, 8},
           {IDC_FADE_LABEL, kStaticAtom, L"&Grow gently:", 0x50000000, 7, 27, 78, 8},
           {IDC_FADE, kComboBoxAtom, L"", 0x50210003, 88, 25, 100, 90},
           {IDC_RING_FOR_LABEL, kStaticAtom, L"&Ring for:", 0x50000000, 7, 45, 78, 8},
           {IDC_RING_FOR, kComboBoxAtom, L"", 0x50210003, 88, 43, 100, 100},
           {IDC_VOLUME_LABEL, kStaticAtom, L"Alarm &volume:", 0x50000000, 7, 63, 78, 8},
           {IDC_VOLUME, L"msctls_trackbar32", L"", 0x50010001, 84, 60, 104, 16},
           {IDC_VOLUME_VALUE, kStaticAtom, L"", 0x50000082, 188, 63, 25, 8},
           {IDC_HEARD_WHEN_MUTED, kButtonAtom, L"&Heard when the sound is muted", 0x50010003, 7, 83,
            206, 10},
           {IDC_RING_ONCE, kButtonAtom, L"Ring &once", 0x50010003, 7, 97, 206, 10},
           {IDOK, kButtonAtom, L"OK", 0x50010001, 109, 113, 50, 14},
           {IDCANCEL, kButtonAtom, L"Cancel", 0x50010000, 163, 113, 50, 14},
       }},
  };
  for (const ExpectedDialog& want : dialogs) {
    SCOPED_TRACE(want.name);
    const auto bytes = Resource(RT_DIALOG, want.id, want.language);
    ASSERT_FALSE(bytes.empty()) << "no template " << want.id << " in language " << want.language;
    const DialogTemplate dialog = TemplateReader(bytes).Read();
    EXPECT_EQ(dialog.version, 1);
    EXPECT_EQ(dialog.signature, 0xFFFF);  // extended
    EXPECT_EQ(dialog.help_id, 0u);
    EXPECT_EQ(dialog.style, want.style);
    EXPECT_EQ(dialog.extended_style, want.extended_style);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.width, want.width);
    EXPECT_EQ(dialog.height, want.height);
    EXPECT_EQ(Describe(dialog.menu), "");
    EXPECT_EQ(Describe(dialog.window_class), "");
    EXPECT_EQ(dialog.caption, want.caption);
    EXPECT_EQ(dialog.point_size, want.point_size);
    EXPECT_EQ(dialog.weight, want.weight);
    EXPECT_EQ(dialog.italic, 0);
    EXPECT_EQ(dialog.charset, want.charset);
    EXPECT_EQ(dialog.typeface, want.typeface);
    ASSERT_EQ(dialog.items.size(), want.items.size());
    for (std::size_t i = 0; i < want.items.size(); ++i) {
      const TemplateItem& item = dialog.items[i];
      const ExpectedItem& expected = want.items[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + ": " + Describe(expected.text));
      EXPECT_EQ(item.id, expected.id);
      // Class names are matched without regard to case, and windres writes them in capitals.
      EXPECT_EQ(Capitals(Describe(item.window_class)), Capitals(Describe(expected.window_class)));
      EXPECT_EQ(Describe(item.text), Describe(expected.text));
      EXPECT_EQ(item.style, expected.style) << std::hex << item.style;
      EXPECT_EQ(item.extended_style, 0u);
      EXPECT_EQ(item.help_id, 0u);
      EXPECT_EQ(item.x, expected.x);
      EXPECT_EQ(item.y, expected.y);
      EXPECT_EQ(item.width, expected.width);
      EXPECT_EQ(item.height, expected.height);
      EXPECT_EQ(item.creation_data, 0);
    }
  }
}

}  // namespace
