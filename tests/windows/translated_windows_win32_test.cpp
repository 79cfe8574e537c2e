// The windows in the user's display language, which Wine takes from the process's LC_ALL:
// TOCKWELL_TEST_LANGUAGE names the catalog that the session's language finds ("en" for English),
// TOCKWELL_TEST_DPI the screen's DPI (tests/windows/as_user.sh). Every text of the templates and
// of the window menu is translated, from the program's own resources, as the build's catalogs
// translate it; each text is whole in its control and each control inside its window; in English
// the texts and the layout are the templates' own.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clock/window_menu.h"
#include "core/registry_layout.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "platform/languages/display_languages.h"
#include "platform/languages/program_catalogs.h"
#include "res/resource.h"
#include "tests/clock/fake_outputs.h"
#include "tests/clock/fake_system_requests.h"
#include "tests/support/memory_store.h"
#include "tests/support/translation_guard.h"
#include "tests/windows/modal_script.h"
#include "ui/win32/about_dlg_win32.h"
#include "ui/win32/alarm_options_dlg_win32.h"
#include "ui/win32/dots_per_inch.h"
#include "ui/win32/mfc_tockwell_dlg_win32.h"
#include "ui/win32/settings_dlg_win32.h"
#include "ui/win32/wide_text.h"

namespace tockwell::testing {
namespace {

using Step = ModalScript::Step;

// The language the test's LC_ALL gives the session ("de_DE.UTF-8"), as Windows names it.
struct SessionLanguage {
  std::string catalog;  // TOCKWELL_TEST_LANGUAGE: "de", or "en" for the program's own English
  std::string tag;      // "de-DE"
  LANGID id;            // 0x0407
};

// Built once, on the first call, so a later change of the environment has no effect. "de_DE.UTF-8"
// is cut at the dot to "de_DE" and its underscore replaced, giving "de-DE"; without a dot, find
// returns npos and substr keeps the whole name.
const SessionLanguage& Session() {
  static const SessionLanguage session = [] {
    const char* catalog = std::getenv("TOCKWELL_TEST_LANGUAGE");
    const char* locale = std::getenv("LC_ALL");
    std::string tag = locale != nullptr ? locale : "";
    tag = tag.substr(0, tag.find('.'));
    std::replace(tag.begin(), tag.end(), '_', '-');
    // Widens byte by byte, which is enough for locale names because they are plain ASCII.
    const std::wstring wide(tag.begin(), tag.end());
    // LocaleNameToLCID returns 0 for a name it does not know, so the id is then 0. The first test
    // asserts on that before it compares anything else.
    return SessionLanguage{catalog != nullptr ? catalog : "en", tag,
                           LANGIDFROMLCID(LocaleNameToLCID(wide.c_str(), 0))};
  }();
  return session;
}

// Goes by the catalog and not by LC_ALL: with TOCKWELL_TEST_LANGUAGE unset the run counts as
// English, whatever the locale.
bool InEnglish() {
  return Session().catalog == "en";
}

// The text as the build's compiled catalog has it: a reader of its own, not the program's.
std::wstring Expected(std::u16string_view english) {
  // Kept for the whole run, so the catalogs are read once and not at each comparison. In English
  // none is read: a default Translator takes their place.
  static const Translator catalogs =
      InEnglish() ? Translator() : Translator::ForLanguages({Session().catalog}, BuildCatalogs());
  return ToWide(catalogs.Translate(english));
}

// n only selects the form. A "%d" in the text comes back unfilled, and the caller puts the number
// in with FormatText.
std::wstring ExpectedPlural(std::u16string_view singular, std::u16string_view plural,
                            std::uint64_t n) {
  static const Translator catalogs =
      InEnglish() ? Translator() : Translator::ForLanguages({Session().catalog}, BuildCatalogs());
  return ToWide(catalogs.TranslatePlural(singular, plural, n));
}

std::wstring ExpectedVersion() {
  // The text is looked up with its "%s" still in place, since that is the catalog's key, and the
  // number is filled in afterwards. Filling it in first would ask for a text that no catalog
  // lists.
  return ToWide(FormatText(FromWide(Expected(u"Tockwell, Version %s")), {std::string("1.08")}));
}

RECT RectangleIn(HWND dialog, HWND control) {
  RECT rectangle{};
  GetWindowRect(control, &rectangle);
  // GetWindowRect answers in screen coordinates. The rectangle is passed as its two corner points,
  // hence the count of 2, and comes back relative to the dialog's client area, so it can be
  // compared with GetClientRect.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rectangle), 2);
  return rectangle;
}

std::string Narrow(const std::wstring& text) {
  // One UTF-16 unit becomes at most three bytes of UTF-8, and a surrogate pair four bytes for its
  // two units, so three per unit is enough. The extra one keeps the buffer from being empty. Since
  // the length is passed explicitly no terminator is written, and the returned count is the exact
  // size; for an empty text it is 0.
  std::string utf8(static_cast<std::size_t>(text.size()) * 3 + 1, '\0');
  utf8.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(),
                          static_cast<int>(utf8.size()), nullptr, nullptr)));
  return utf8;
}

// The room a control's text takes as the system draws it: DrawText with the control's font; a
// check box's own measure of its box, gap and text (BCM_GETIDEALSIZE); a push button's text
// inside its edge and focus rectangle.
SIZE NeededFor(HWND control) {
  const std::wstring text = TextOf(control);
  const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
  // Window class names do not depend on case, so the comparison ignores it.
  const bool button = _wcsicmp(ClassOf(control).c_str(), L"Button") == 0;
  const DWORD type = style & BS_TYPEMASK;
  // Returns before a device context is taken, so there is nothing to release on this path.
  if (button && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)) {
    SIZE ideal{};
    SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    return ideal;
  }
  HDC context = GetDC(control);
  // A fresh device context holds the system's default font, and measuring with that would give the
  // wrong size. The font found there is selected back before the context is released, because the
  // control's font must not stay selected in it.
  HGDIOBJ previous =
      SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT drawn{0, 0, 0, 0};
  // SS_NOPREFIX is a bit of static styles only; in a button's style the same bit means something
  // else, so buttons are left out. Without DT_NOPREFIX a single "&" takes no room: "&Ring for:" is
  // measured as "Ring for:".
  const UINT no_prefix = !button && (style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0;
  // DT_CALCRECT draws nothing and only grows the rectangle to fit. DT_SINGLELINE measures the text
  // on one line, so a text that would need to wrap counts as too wide for its control.
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &drawn,
            DT_CALCRECT | DT_SINGLELINE | no_prefix);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  SIZE needed{drawn.right - drawn.left, drawn.bottom - drawn.top};
  if (button) {
    // The allowance is made on both sides: the edge at the control's own DPI plus one pixel for
    // the focus rectangle. With an edge of 2 pixels that adds 2 * (2 + 1) = 6 to the width. The
    // height gets no allowance.
    needed.cx += 2 * (SystemMetricAt(SM_CXEDGE, DotsPerInchOf(control)) + 1);
  }
  return needed;
}

// Each control lies inside the window's client area, and each text of a button, check box or
// static is whole in its control.
void ExpectEachTextWholeAndInside(HWND dialog) {
  // Puts the window's caption, and below it each control's text, on every failure reported from
  // here, since the same checks run for several windows.
  SCOPED_TRACE(Narrow(TextOf(dialog)));
  RECT client{};
  GetClientRect(dialog, &client);
  // Visits the direct children in their z-order, hidden ones included, so a control that is not
  // shown must fit as well.
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    const std::wstring text = TextOf(child);
    SCOPED_TRACE(Narrow(text));
    const RECT rectangle = RectangleIn(dialog, child);
    // Right and bottom are exclusive in a RECT, so a control that ends exactly at the client
    // area's edge is still inside.
    EXPECT_TRUE(rectangle.left >= client.left && rectangle.top >= client.top &&
                rectangle.right <= client.right && rectangle.bottom <= client.bottom)
        << "at " << rectangle.left << "," << rectangle.top << " to " << rectangle.right << ","
        << rectangle.bottom << ", outside the client area of " << client.right << "x"
        << client.bottom;
    const std::wstring window_class = ClassOf(child);
    // Controls of other classes, such as combo boxes, are checked for their position only. An icon
    // static is left out because its window text is not what it draws.
    const bool shows_text = _wcsicmp(window_class.c_str(), L"Button") == 0 ||
                            (_wcsicmp(window_class.c_str(), L"Static") == 0 &&
                             (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON);
    if (!shows_text || text.empty()) {
      continue;
    }
    const SIZE needed = NeededFor(child);
    // Measured against the whole control: a text that needs 80 pixels in a control 75 wide fails,
    // and one that needs exactly 75 passes.
    EXPECT_LE(needed.cx, rectangle.right - rectangle.left) << "cut off across";
    EXPECT_LE(needed.cy, rectangle.bottom - rectangle.top) << "cut off down";
  }
}

// FALSE for every message leaves all the work to the dialog manager, so the controls stay where
// the template puts them.
INT_PTR CALLBACK BareDialogProc(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

// The rectangles of the dialog's client area and its controls, as the template alone lays them
// out, with nothing translated or moved.
std::vector<RECT> TemplateLayout(int template_id) {
  // A modeless dialog, so the call returns at once and no message loop is needed; it is destroyed
  // below as soon as it is measured.
  HWND bare = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(template_id), nullptr,
                                 BareDialogProc, 0);
  std::vector<RECT> layout;
  // The empty layout does not pass unnoticed: the caller's own layout has at least the client
  // area, so its comparison of the sizes fails.
  if (bare == nullptr) {
    return layout;
  }
  RECT client{};
  GetClientRect(bare, &client);
  // The client area comes first, which puts the controls at index 1 and up. LayoutOf keeps the
  // same order, and the comparison pairs the two lists by index.
  layout.push_back(client);
  for (HWND child = GetWindow(bare, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    layout.push_back(RectangleIn(bare, child));
  }
  DestroyWindow(bare);
  return layout;
}

// The counterpart of TemplateLayout for a dialog that is already open; it leaves the dialog as it
// is.
std::vector<RECT> LayoutOf(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  std::vector<RECT> layout{client};
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    layout.push_back(RectangleIn(dialog, child));
  }
  return layout;
}

// Does nothing in other languages, where the layout may differ from the template's to make room
// for longer texts.
void ExpectTemplateLayoutInEnglish(HWND dialog, int template_id) {
  if (!InEnglish()) {
    return;
  }
  const std::vector<RECT> shown = LayoutOf(dialog);
  const std::vector<RECT> designed = TemplateLayout(template_id);
  // Must hold before the loop, which indexes both lists by the first one's size. A failure here
  // leaves only this function; the calling test goes on.
  ASSERT_EQ(shown.size(), designed.size());
  for (std::size_t at = 0; at < shown.size(); ++at) {
    EXPECT_TRUE(EqualRect(&shown[at], &designed[at]))
        << (at == 0 ? "the client area" : "control " + std::to_string(at)) << " is "
        << shown[at].left << "," << shown[at].top << " to " << shown[at].right << ","
        << shown[at].bottom << ", the template's " << designed[at].left << "," << designed[at].top
        << " to " << designed[at].right << "," << designed[at].bottom;
  }
}

// Fixture of all the window tests. The translator is set for the whole process and shared by the
// suite, while the store, the calendar and the output log are new for each test, so what one test
// stores does not reach the next. Dialogs run modally on the test's own thread, and a ModalScript,
// made beforehand, acts on them while DoModal waits.
class TranslatedWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The control classes have to be registered before a dialog that uses them is created; a
    // template that names an unknown class normally gives no window at all.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    // As the program does at its start.
    SetProcessTranslator(UserTranslator());
  }
  // Puts a default Translator back, so that suites run later in the same process do not see the
  // session's language.
  static void TearDownTestSuite() { SetProcessTranslator(Translator()); }

  // googletest makes a new fixture for each test, so the defaults go into a fresh store every
  // time. A test that needs other values puts them in afterwards, before it calls RunClock.
  void SetUp() override { EnsureStoredDefaults(store_); }

  // Runs the clock window with the steps; the last step must close it.
  void RunClock(std::vector<Step> steps) {
    // The lambdas capture the shared pointer by value, so the log lives as long as any of them
    // does, and the voices and sounds they make all write to the same one.
    CMFCTockwellDlg window(ClockServices{
        .store = store_,
        .calendar = calendar_,
        .open_voice = [log = log_] { return std::make_unique<FakeVoice>(log); },
        .open_sound = [log = log_] { return std::make_unique<FakeSound>(log); },
        .open_wake_timer = open_wake_timer_,
    });
    // Has to be in place before DoModal, which returns only once the window has closed.
    ModalScript script(std::move(steps));
    window.DoModal();
    EXPECT_TRUE(script.finished());
  }

  // Waits for the dialog with the caption, looks at it and closes it with the button.
  static Step Inspect(const std::wstring& caption, std::function<void(HWND)> look, int close) {
    // The step gets copies of its arguments because it runs after this function has returned. What
    // the look itself captures by reference stays the test's to keep alive until DoModal is over.
    return [caption, look, close] {
      HWND dialog = FindDialog(caption);
      // False means not yet: the step is to be tried again. A wrongly translated caption therefore
      // shows as a look that never ran, which is why some tests keep a flag for it.
      if (dialog == nullptr) {
        return false;
      }
      look(dialog);
      PostClick(dialog, close);
      return true;
    };
  }

  MemoryStore store_;
  SystemCalendar calendar_;
  std::shared_ptr<OutputLog> log_ = std::make_shared<OutputLog>();
  // None: the clock does without, and says so in a box once the alarm is on.
  WakeTimerFactory open_wake_timer_;
};

TEST_F(TranslatedWindows, SessionLanguageIsTheUsersAndItsCatalogIsInTheProgram) {
  // An assertion rather than an expectation: without a known language the comparisons below would
  // say nothing useful.
  ASSERT_NE(Session().id, 0) << "LC_ALL names no language of Windows'";
  EXPECT_EQ(GetUserDefaultUILanguage(), Session().id);
  const std::vector<std::string> display = UserDisplayLanguages();
  ASSERT_FALSE(display.empty());
  EXPECT_EQ(display.front(), Session().tag);
  // English is the program's own text and not a catalog, so the list of languages is empty there.
  EXPECT_EQ(ProcessTranslator().languages(),
            InEnglish() ? std::vector<std::string>{} : std::vector<std::string>{Session().catalog});
  if (const char* dpi = std::getenv("TOCKWELL_TEST_DPI")) {
    EXPECT_EQ(DotsPerInchOf(GetDesktopWindow()), std::atoi(dpi));
  }
}

TEST_F(TranslatedWindows, ClockWindowAndItsWindowMenu) {
  // Filled while the window is open and compared after it has closed, when its handles are no
  // longer valid.
  std::map<int, std::wstring> buttons;
  std::map<int, std::wstring> entries;
  RunClock({Inspect(
      L"Tockwell v1.08",
      [&](HWND main) {
        for (const int id : {IDOK, IDCANCEL, IDC_STOP_SOUND}) {
          buttons[id] = TextOf(GetDlgItem(main, id));
        }
        // FALSE asks for the window's own copy of the menu, with the clock's entries. TRUE would
        // reset it to the system's default and drop them.
        HMENU menu = GetSystemMenu(main, FALSE);
        for (const int id : {WindowMenu::kAbout, WindowMenu::kSnooze, WindowMenu::kStartAtLogin,
                             WindowMenu::kAlarmOptions, WindowMenu::kSkipNextAlarm}) {
          // Starts out empty, so an entry missing from the menu reads as an empty text and fails
          // the comparison below. The buffer holds 127 characters and the terminator.
          wchar_t text[128] = {};
          GetMenuStringW(menu, static_cast<UINT>(id), text, 128, MF_BYCOMMAND);
          entries[id] = text;
        }
        ExpectEachTextWholeAndInside(main);
        ExpectTemplateLayoutInEnglish(main, IDD_MFCTOCKWELL_DIALOG);
      },
      IDCANCEL)});
  const std::map<int, std::wstring> expected_buttons = {
      {IDOK, Expected(u"Settings")},
      {IDCANCEL, Expected(u"E&xit")},
      {IDC_STOP_SOUND, Expected(u"Stop sound")},
  };
  EXPECT_EQ(buttons, expected_buttons);
  const std::map<int, std::wstring> expected_entries = {
      {WindowMenu::kAbout, Expected(u"&About MFCTockwell...")},
      {WindowMenu::kSnooze, Expected(u"S&nooze 10 minutes")},
      {WindowMenu::kStartAtLogin, Expected(u"&Start at log-in")},
      {WindowMenu::kAlarmOptions, Expected(u"Alarm &options...")},
      // The alarm is off by default: no ring to skip.
      {WindowMenu::kSkipNextAlarm, Expected(u"Skip the next alarm")},
  };
  EXPECT_EQ(entries, expected_entries);
}

// The letter after a single "&", lower case; nothing without one.
std::optional<wchar_t> AccessKeyOf(const std::wstring& text) {
  // Stops one short of the end, because an "&" in last place has no letter after it. In "S&nooze
  // 10 minutes" the "&" is at 1 and the key is "n".
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == L'&') {
      if (text[at + 1] != L'&') {
        wchar_t key = text[at + 1];
        // Windows matches access keys without regard to case, so "&About" and an entry with "&a"
        // must count as the same key.
        CharLowerBuffW(&key, 1);
        return key;
      }
      // Steps over the second half of "&&", which stands for a plain ampersand. Otherwise "A && B"
      // would give the space after it as its key.
      ++at;
    }
  }
  return std::nullopt;
}

// The system menu in the user's language holds Windows' own entries and the clock's: their keys
// must differ, or a key only moves between the entries that share it. Wine's own "About Wine" is
// no entry of Windows'.
TEST_F(TranslatedWindows, WindowMenuKeepsItsAccessKeysApartFromTheSystemsOwn) {
  if (InEnglish()) {
    GTEST_SKIP() << "the English entries keep their texts, whose n and s Minimize and Size share";
  }
  // An alarm to skip, so that the skip entry shows its key, and a system that will wake the
  // computer for it.
  const auto system = std::make_shared<SystemLog>();
  // Must be set before RunClock, which hands the factory to the window it creates.
  open_wake_timer_ = [system] { return std::make_unique<FakeWakeTimer>(system); };
  store_.Put(layout::kKeyPath, layout::kAlarmOn, DwordValue(1));
  // All seven days are set, so there is a next alarm whatever day the test runs on.
  for (const std::u16string_view day : layout::kDayNames) {
    store_.Put(layout::kKeyPath, day, DwordValue(1));
  }
  std::map<wchar_t, std::vector<std::wstring>> holders;
  RunClock({Inspect(
      L"Tockwell v1.08",
      [&](HWND main) {
        HMENU menu = GetSystemMenu(main, FALSE);
        const int count = GetMenuItemCount(menu);
        // Goes by position and not by id, so that the system's entries are met too, whose ids the
        // test does not list.
        for (int position = 0; position < count; ++position) {
          const UINT id = GetMenuItemID(menu, position);
          const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
          wchar_t text[128] = {};
          GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
          // The clock's own entries count even while greyed; only the system's are passed over for
          // that.
          const bool clocks = id == WindowMenu::kAbout || id == WindowMenu::kSnooze ||
                              id == WindowMenu::kStartAtLogin || id == WindowMenu::kAlarmOptions ||
                              id == WindowMenu::kSkipNextAlarm;
          // The system's greyed entries (Size, Maximize) take no key.
          if ((state & MF_SEPARATOR) != 0 ||
              std::wstring(text).find(L"Wine") != std::wstring::npos ||
              (!clocks && (state & (MF_GRAYED | MF_DISABLED)) != 0)) {
            continue;
          }
          if (const std::optional<wchar_t> key = AccessKeyOf(text)) {
            holders[*key].push_back(text);
          }
        }
      },
      IDCANCEL)});
  // Without this the loop below would pass by checking nothing, had no entry been read.
  ASSERT_FALSE(holders.empty());
  for (const auto& [key, texts] : holders) {
    // On a clash the message names the first and the last holder; with three of them the middle
    // one is not named.
    EXPECT_EQ(texts.size(), 1u) << "the key " << Narrow(std::wstring(1, key)) << " of "
                                << Narrow(texts.front()) << " and " << Narrow(texts.back());
  }
}

TEST_F(TranslatedWindows, SettingsDialog) {
  // Each control's id with its English text, which is also the key looked up in the catalog. The
  // same list drives both the reading and the expected map, so the two cover the same controls.
  const std::vector<std::pair<int, std::u16string_view>> texts = {
      {IDOK, u"OK"},
      {IDCANCEL, u"Cancel"},
      {IDC_ALARM_ON, u"Alarm On"},
      {IDC_OPEN_SOUND_FILE, u"Open sound file ..."},
      {IDC_MONDAY, u"Mo"},
      {IDC_TUESDAY, u"Tu"},
      {IDC_WEDNESDAY, u"We"},
      {IDC_THURSDAY, u"Th"},
      {IDC_FRIDAY, u"Fr"},
      {IDC_SATURDAY, u"Sa"},
      {IDC_SUNDAY, u"Su"},
      {IDC_TALK, u"Talk each whole hour"},
      {IDC_SUPTALK, u"Suppress talking since 00:00 until 08:00"},
  };
  std::map<int, std::wstring> shown;
  // Set only once the dialog is found by its translated caption. A wrong caption is then reported
  // as such, and not as a map of missing texts.
  bool found = false;
  CSettingsDlg dialog(AlarmSettings{}, calendar_);
  ModalScript script({Inspect(
      Expected(u"Settings"),
      [&](HWND settings) {
        found = true;
        for (const auto& [id, english] : texts) {
          shown[id] = TextOf(GetDlgItem(settings, id));
        }
        ExpectEachTextWholeAndInside(settings);
        ExpectTemplateLayoutInEnglish(settings, IDD_SETTINGS);
      },
      IDCANCEL)});
  dialog.DoModal(nullptr);
  EXPECT_TRUE(script.finished());
  ASSERT_TRUE(found) << "no dialog captioned " << Narrow(Expected(u"Settings"));
  std::map<int, std::wstring> expected;
  for (const auto& [id, english] : texts) {
    expected[id] = Expected(english);
  }
  EXPECT_EQ(shown, expected);
}

// The front end's own box, over the settings: its text in the language, its caption the
// program's name in every language.
TEST_F(TranslatedWindows, RefusedOkSaysWhyInTheLanguage) {
  AlarmSettings settings;
  // With the alarm on and no sound file chosen, OK is refused with a message and the dialog stays
  // open.
  settings.alarm_on = 1;
  std::wstring message;
  CSettingsDlg dialog(settings, calendar_);
  ModalScript script({[] {
                        HWND shown = FindDialog(Expected(u"Settings"));
                        if (shown != nullptr) {
                          PostClick(shown, IDOK);
                        }
                        return shown != nullptr;
                      },
                      Inspect(
                          L"MFCTockwell",
                          [&](HWND box) {
                            // 0xFFFF is the id that the system's message box gives to the static
                            // with its text.
                            message = TextOf(GetDlgItem(box, 0xFFFF));
                            ExpectEachTextWholeAndInside(box);
                          },
                          IDOK),
                      [] {
                        HWND shown = FindDialog(Expected(u"Settings"));
                        // Waits until the box is gone. The settings window can be found while the
                        // box is still over it, and Cancel must not reach it before the box has
                        // closed.
                        if (shown == nullptr || FindDialog(L"MFCTockwell") != nullptr) {
                          return false;
                        }
                        PostClick(shown, IDCANCEL);
                        return true;
                      }});
  dialog.DoModal(nullptr);
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(message, Expected(u"Please use some sound file."));
}

TEST_F(TranslatedWindows, FilePickerHasItsTitleAndFilterNamesInTheLanguage) {
  std::vector<std::wstring> filters;
  CSettingsDlg dialog(AlarmSettings{}, calendar_);
  ModalScript script({[] {
                        HWND shown = FindDialog(Expected(u"Settings"));
                        if (shown != nullptr) {
                          PostClick(shown, IDC_OPEN_SOUND_FILE);
                        }
                        return shown != nullptr;
                      },
                      [&] {
                        HWND picker = FindDialog(Expected(u"Open sound file"));
                        // cmb1 is the common file dialog's id for its list of file types. The
                        // picker may be found before that list exists, so a missing one also means
                        // trying again.
                        HWND types = picker != nullptr ? GetDlgItem(picker, cmb1) : nullptr;
                        if (types == nullptr) {
                          return false;
                        }
                        filters = ComboEntries(types);
                        // Posted rather than sent, so that the step is finished before the picker
                        // starts to close.
                        PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
                        return true;
                      },
                      [] {
                        HWND shown = FindDialog(Expected(u"Settings"));
                        // The settings are cancelled only after the picker has closed, for the
                        // same reason as with the message box.
                        if (shown == nullptr ||
                            FindDialog(Expected(u"Open sound file")) != nullptr) {
                          return false;
                        }
                        PostClick(shown, IDCANCEL);
                        return true;
                      }});
  dialog.DoModal(nullptr);
  EXPECT_TRUE(script.finished());
  // The order counts as well as the names: the comparison is entry by entry.
  EXPECT_EQ(filters, (std::vector<std::wstring>{Expected(u"MP3 files (*.mp3)"),
                                                Expected(u"WAV files (*.wav)"),
                                                Expected(u"All files (*.*)")}));
}

TEST_F(TranslatedWindows, AlarmOptionsDialog) {
  const std::vector<std::pair<int, std::u16string_view>> texts = {
      {IDC_SNOOZE_LABEL, u"&Snooze length:"},
      {IDC_FADE_LABEL, u"&Grow gently:"},
      {IDC_RING_FOR_LABEL, u"&Ring for:"},
      {IDC_VOLUME_LABEL, u"Alarm &volume:"},
      {IDC_HEARD_WHEN_MUTED, u"&Heard when the sound is muted"},
      {IDC_RING_ONCE, u"Ring &once"},
      {IDOK, u"OK"},
      {IDCANCEL, u"Cancel"},
  };
  std::map<int, std::wstring> shown;
  std::vector<std::wstring> fade;
  std::vector<std::wstring> ring_for;
  std::map<wchar_t, std::vector<std::wstring>> keys;
  bool found = false;
  CAlarmOptionsDlg dialog(AlarmOptions{});
  ModalScript script({Inspect(
      Expected(u"Alarm options"),
      [&](HWND options) {
        found = true;
        for (const auto& [id, english] : texts) {
          shown[id] = TextOf(GetDlgItem(options, id));
        }
        // These two are read apart from the list because they are not plain translations: the unit
        // depends on the number of minutes, and the volume is a number put into a text.
        shown[IDC_SNOOZE_UNIT] = TextOf(GetDlgItem(options, IDC_SNOOZE_UNIT));
        shown[IDC_VOLUME_VALUE] = TextOf(GetDlgItem(options, IDC_VOLUME_VALUE));
        fade = ComboEntries(GetDlgItem(options, IDC_FADE));
        ring_for = ComboEntries(GetDlgItem(options, IDC_RING_FOR));
        // Looks at every child and not only at those listed above, so a key on any other control
        // would count in the total and in the search for clashes.
        for (HWND child = GetWindow(options, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
          if (const std::optional<wchar_t> key = AccessKeyOf(TextOf(child))) {
            keys[*key].push_back(TextOf(child));
          }
        }
        ExpectEachTextWholeAndInside(options);
        ExpectTemplateLayoutInEnglish(options, IDD_ALARM_OPTIONS);
      },
      IDCANCEL)});
  dialog.DoModal(nullptr);
  EXPECT_TRUE(script.finished());
  ASSERT_TRUE(found) << "no dialog captioned " << Narrow(Expected(u"Alarm options"));
  std::map<int, std::wstring> expected;
  for (const auto& [id, english] : texts) {
    expected[id] = Expected(english);
  }
  // The default snooze length is 10 minutes, so the unit takes the plural form that the language
  // uses for 10.
  expected[IDC_SNOOZE_UNIT] = ExpectedPlural(u"minute", u"minutes", 10);
  expected[IDC_VOLUME_VALUE] =
      ToWide(FormatText(FromWide(Expected(u"%d%%")), {static_cast<long long>(100)}));
  EXPECT_EQ(shown, expected);
  // Four labels and two check boxes make six; OK and Cancel have no key. Two controls sharing one
  // would leave five here, and the loop below then names them.
  EXPECT_EQ(keys.size(), 6u) << "every label and check box has an access key";
  for (const auto& [key, holders] : keys) {
    EXPECT_EQ(holders.size(), 1u) << "the key " << Narrow(std::wstring(1, key)) << " of "
                                  << Narrow(holders.front()) << " and " << Narrow(holders.back());
  }
  // n is used twice: it selects the plural form and then fills the "%d". In English 1 gives "1
  // minute" and 5 gives "5 minutes"; a language with more forms gets the right one for each
  // number.
  const auto minutes = [](std::uint64_t n) {
    return ToWide(FormatText(FromWide(ExpectedPlural(u"%d minute", u"%d minutes", n)),
                             {static_cast<long long>(n)}));
  };
  const auto seconds = [](std::uint64_t n) {
    return ToWide(FormatText(FromWide(ExpectedPlural(u"%d second", u"%d seconds", n)),
                             {static_cast<long long>(n)}));
  };
  // Compared in the order of the list, so a choice that is missing, added or moved fails too.
  EXPECT_EQ(fade, (std::vector<std::wstring>{Expected(u"Off"), seconds(15), seconds(30), minutes(1),
                                             minutes(2), minutes(5)}));
  EXPECT_EQ(ring_for,
            (std::vector<std::wstring>{Expected(u"Until stopped"), minutes(1), minutes(5),
                                       minutes(10), minutes(15), minutes(30), minutes(60)}));
}

TEST_F(TranslatedWindows, AboutBoxKeepsTheProductsNameVersionAndRightsNotice) {
  // Plain copies of the facts about each control, so they can still be compared after the box has
  // closed.
  std::vector<ControlFacts> children;
  CAboutDlg about;
  ModalScript script({Inspect(
      Expected(u"About MFCTockwell"),
      [&](HWND box) {
        children = ChildrenOf(box);
        ExpectEachTextWholeAndInside(box);
        ExpectTemplateLayoutInEnglish(box, IDD_ABOUTBOX);
      },
      IDOK)});
  about.DoModal(nullptr);
  EXPECT_TRUE(script.finished());
  // The icon's text is its resource number.
  ASSERT_EQ(children.size(), 4u);
  // Cleared so that the comparison does not depend on that number; the icon's id and class are
  // still checked. The size asserted just above makes the index valid.
  children[0].text.clear();
  // The rights notice is written out here without a lookup, so it must read the same in every
  // language, while the version line and the button go through the catalog.
  const std::vector<ControlFacts> expected = {
      {-1, L"Static", L""},
      {-1, L"Static", ExpectedVersion()},
      {-1, L"Static", L"Copyright \u00A9 2026 Quillon"},
      {IDOK, L"Button", Expected(u"OK")},
  };
  EXPECT_EQ(children, expected);
}

}  // namespace
}  // namespace tockwell::testing
