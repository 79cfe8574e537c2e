// The windows in the user's language: each control shows its text translated, is at least as
// wide and as tall as its text needs, and lies inside its window.
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "core/text_format.h"
#include "tests/support/memory_store.h"
#include "tests/support/time_zone_guard.h"
#include "tests/support/translation_guard.h"
#include "tests/ui/ui_test_support.h"
#include "ui/wx/about_dlg.h"
#include "ui/wx/alarm_options_dlg.h"
#include "ui/wx/error_box.h"
#include "ui/wx/mfc_tockwell_dlg.h"
#include "ui/wx/settings_dlg.h"
#include "ui/wx/wx_text.h"

namespace tockwell::testing {
namespace {

class SilentVoice final : public HourVoice {
 public:
  void Speak(const std::u16string&) override {}
};

// The texts a window shows, in English, as the code gives them to Tr.
using Texts = std::vector<std::u16string>;

const Texts kMainWindowTexts = {u"Settings", u"E&xit", u"Stop sound"};
const Texts kSettingsTexts = {u"OK",
                              u"Cancel",
                              u"Alarm On",
                              u"Open sound file ...",
                              u"Mo",
                              u"Tu",
                              u"We",
                              u"Th",
                              u"Fr",
                              u"Sa",
                              u"Su",
                              u"Talk each whole hour",
                              u"Suppress talking since 00:00 until 08:00"};

wxString Translated(std::u16string_view english) {
  return ToWx(Tr(english));
}

// Every control of the window that shows a text of its own, with that text as it stands.
std::vector<std::pair<wxWindow*, wxString>> LabelledControls(wxWindow* window) {
  std::vector<std::pair<wxWindow*, wxString>> controls;
  for (wxWindow* child : window->GetChildren()) {
    if (dynamic_cast<wxButton*>(child) != nullptr || dynamic_cast<wxCheckBox*>(child) != nullptr ||
        dynamic_cast<wxStaticText*>(child) != nullptr) {
      controls.emplace_back(child, child->GetLabel());
    }
  }
  return controls;
}

// The window's labelled controls show exactly these texts, each whole and inside the window.
void ExpectWhole(wxWindow* window, std::vector<wxString> texts) {
  SCOPED_TRACE(window->GetLabel().utf8_string());
  std::vector<wxString> shown;
  const wxRect client(wxPoint(0, 0), window->GetClientSize());
  for (const auto& [control, label] : LabelledControls(window)) {
    SCOPED_TRACE(label.utf8_string());
    shown.push_back(label);
    const wxSize best = control->GetBestSize();
    const wxRect box = control->GetRect();
    EXPECT_GE(box.width, best.x) << "cut off";
    EXPECT_GE(box.height, best.y) << "cut off";
    EXPECT_TRUE(client.Contains(box))
        << "outside the client area " << client.width << "x" << client.height << " at " << box.x
        << "," << box.y << " " << box.width << "x" << box.height;
  }
  std::sort(shown.begin(), shown.end());
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(shown, texts);
}

std::vector<wxString> TranslatedAll(const Texts& texts) {
  std::vector<wxString> translated;
  for (const std::u16string& text : texts) {
    translated.push_back(Translated(text));
  }
  return translated;
}

class TranslatedWindowsTest : public ::testing::TestWithParam<const char*> {
 protected:
  TranslatedWindowsTest() : language_({GetParam()}) { EnsureStoredDefaults(store_); }

  std::unique_ptr<CMFCTockwellDlg> OpenClock() {
    auto window = std::make_unique<CMFCTockwellDlg>(ClockServices{
        .store = store_,
        .calendar = calendar_,
        .open_voice = [] { return std::make_unique<SilentVoice>(); },
        .open_sound = [] { return std::unique_ptr<AlarmSound>(); },
    });
    window->Show();
    RunEventsFor(std::chrono::milliseconds(300));
    return window;
  }

  // Checked before the guard's English comes back; nothing of a window outlives its test.
  TranslationGuard language_;
  TimeZoneGuard zone_{"Europe/Prague"};
  SystemCalendar calendar_;
  MemoryStore store_;
};

TEST_P(TranslatedWindowsTest, TheMainWindowAndItsMenu) {
  ASSERT_NE(Tr(u"Settings"), u"Settings") << "no catalog for " << GetParam();
  std::unique_ptr<CMFCTockwellDlg> window = OpenClock();
  ExpectWhole(window.get(), TranslatedAll(kMainWindowTexts));
  EXPECT_EQ(window->GetTitle(), "Tockwell v1.08") << "the product's name and version stay";
}

TEST_P(TranslatedWindowsTest, TheSettingsDialogItsFilePickerAndItsBox) {
  AlarmSettings settings;
  settings.alarm_on = 1;
  CSettingsDlg dialog(nullptr, settings, calendar_);
  std::vector<std::string> picker_buttons;
  ModalScript script(
      {Interact([](wxDialog* shown) {
         ExpectWhole(shown, TranslatedAll(kSettingsTexts));
         EXPECT_EQ(shown->GetTitle(), Translated(u"Settings"));
         Click(shown, CSettingsDlg::kOpenSoundFileId);
         Click(shown, wxID_OK);  // the alarm on and no sound file: the box
         Click(shown, wxID_CANCEL);
       }),
       [&](wxDialog* shown) {
         auto* picker = dynamic_cast<wxFileDialog*>(shown);
         EXPECT_NE(picker, nullptr);
         if (picker != nullptr) {
           EXPECT_EQ(picker->GetMessage(), Translated(u"Open sound file"));
           EXPECT_EQ(picker->GetWildcard(), Translated(u"MP3 files (*.mp3)") + "|*.mp3|" +
                                                Translated(u"WAV files (*.wav)") + "|*.wav|" +
                                                Translated(u"All files (*.*)") + "|*.*");
           for (const int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT}) {
             GtkWidget* button =
                 gtk_dialog_get_widget_for_response(GTK_DIALOG(picker->GetHandle()), response);
             picker_buttons.emplace_back(
                 button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "(none)");
           }
         }
         return static_cast<int>(wxID_CANCEL);
       },
       // The generic box is announced twice: before it makes its controls, and as its window
       // shows.
       [](wxDialog*) { return static_cast<int>(wxID_NONE); }, Interact([](wxDialog* box) {
         EXPECT_EQ(dynamic_cast<wxMessageDialogBase*>(box)->GetMessage(),
                   Translated(u"Please use some sound file."));
         std::vector<wxString> texts = {Translated(u"Please use some sound file.")};
         // The toolkit's own label where the user's language words it as English does.
         const std::u16string ok = Tr(u"&OK");
         texts.push_back(ok == u"&OK" ? wxString("&OK") : ToWx(ok));
         ExpectWhole(box, texts);
         box->EndModal(wxID_OK);
       })});
  EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
  EXPECT_TRUE(script.finished());

  EXPECT_EQ(picker_buttons,
            (std::vector<std::string>{MnemonicLabel(Tr(u"&Cancel")), MnemonicLabel(Tr(u"&Open"))}));
}

TEST_P(TranslatedWindowsTest, TheAboutBox) {
  CAboutDlg about(nullptr);
  ModalScript script({Interact([](wxDialog* shown) {
    EXPECT_EQ(shown->GetTitle(), Translated(u"About MFCTockwell"));
    ExpectWhole(shown, {ToWx(FormatText(Tr(u"Tockwell, Version %s"), {u"1.08"})),
                        ToWx(u"Copyright \u00A9 2026 Quillon"), Translated(u"OK")});
    Click(shown, wxID_OK);
  })});
  about.ShowModal();
  EXPECT_TRUE(script.finished());
}

TEST_P(TranslatedWindowsTest, TheAlarmOptionsDialogWithItsAccessKeysApart) {
  CAlarmOptionsDlg dialog(nullptr, AlarmOptions{});
  std::map<unsigned, std::vector<std::string>> keys;
  ModalScript script({Interact([&](wxDialog* shown) {
    EXPECT_EQ(shown->GetTitle(), Translated(u"Alarm options"));
    std::vector<wxString> texts =
        TranslatedAll({u"&Snooze length:", u"&Grow gently:", u"&Ring for:", u"Alarm &volume:",
                       u"&Heard when the sound is muted", u"Ring &once", u"OK", u"Cancel"});
    texts.push_back(ToWx(TrN(u"minute", u"minutes", 10)));
    texts.push_back(ToWx(FormatText(Tr(u"%d%%"), {100})));
    ExpectWhole(shown, texts);
    // As GTK answers Alt and a letter: its own buttons' labels included.
    for (const auto& [key, label] : AccessKeysOf(shown)) {
      keys[key].push_back(label);
    }
    Click(shown, wxID_CANCEL);
  })});
  dialog.ShowModal();
  EXPECT_TRUE(script.finished());
  EXPECT_EQ(keys.size(), 6u) << "every label and check box has an access key";
  for (const auto& [key, holders] : keys) {
    EXPECT_EQ(holders.size(), 1u) << "one key for " << holders.front() << " and " << holders.back();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedWindowsTest,
                         ::testing::Values("de", "cs", "fr", "es"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tockwell::testing
