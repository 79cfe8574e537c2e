#include "ui/wx/alarm_options_dlg.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "tests/ui/ui_test_support.h"
#include "ui/wx/wx_text.h"

namespace tockwell::testing {
namespace {

using Dialog = CAlarmOptionsDlg;

// What the dialog's fields show, in the user's words where a field shows words.
struct Shown {
  int snooze_minutes;
  std::string snooze_unit;
  std::string fade;
  std::string ring_for;
  int volume;
  std::string volume_value;
  bool heard_when_muted;
  bool ring_once;

  friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
  *out << "{" << shown.snooze_minutes << " " << shown.snooze_unit << ", " << shown.fade << ", "
       << shown.ring_for << ", " << shown.volume << " " << shown.volume_value << ", "
       << shown.heard_when_muted << ", " << shown.ring_once << "}";
}

Shown ShownIn(wxDialog* dialog) {
  return {ControlOf<wxSpinCtrl>(dialog, Dialog::kSnoozeMinutesId)->GetValue(),
          ControlOf<wxStaticText>(dialog, Dialog::kSnoozeUnitId)->GetLabel().utf8_string(),
          ControlOf<wxChoice>(dialog, Dialog::kFadeId)->GetStringSelection().utf8_string(),
          ControlOf<wxChoice>(dialog, Dialog::kRingForId)->GetStringSelection().utf8_string(),
          ControlOf<wxSlider>(dialog, Dialog::kVolumeId)->GetValue(),
          ControlOf<wxStaticText>(dialog, Dialog::kVolumeValueId)->GetLabel().utf8_string(),
          ControlOf<wxCheckBox>(dialog, Dialog::kHeardWhenMutedId)->GetValue(),
          ControlOf<wxCheckBox>(dialog, Dialog::kRingOnceId)->GetValue()};
}

// Runs the dialog over `input`; the script's first step sees the dialog itself.
int RunDialog(const AlarmOptions& input, std::vector<ModalScript::Step> steps,
              AlarmOptions* output = nullptr) {
  ModalScript script(std::move(steps));
  CAlarmOptionsDlg dialog(nullptr, input);
  const int result = dialog.ShowModal();
  if (output != nullptr) {
    *output = dialog.options();
  }
  return result;
}

// Moves a field as the user's keys do: the control's own event follows the change.
void SetSnooze(wxDialog* dialog, int minutes) {
  auto* spin = ControlOf<wxSpinCtrl>(dialog, Dialog::kSnoozeMinutesId);
  spin->SetValue(minutes);
  wxSpinEvent changed(wxEVT_SPINCTRL, spin->GetId());
  changed.SetEventObject(spin);
  changed.SetPosition(minutes);
  spin->GetEventHandler()->ProcessEvent(changed);
}

void SetVolume(wxDialog* dialog, int percent) {
  auto* slider = ControlOf<wxSlider>(dialog, Dialog::kVolumeId);
  slider->SetValue(percent);
  wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
  moved.SetEventObject(slider);
  moved.SetInt(percent);
  slider->GetEventHandler()->ProcessEvent(moved);
}

TEST(AlarmOptionsDialogTest, ShowsTheOptionsAndHandsThemBackAsEdited) {
  struct Row {
    const char* name;
    AlarmOptions stored;
    Shown shown;
    std::function<void(wxDialog*)> edit;
    AlarmOptions returned;
  };
  AlarmOptions edited;
  edited.snooze_minutes = 1;
  edited.fade_seconds = 120;
  edited.ring_minutes = 15;
  edited.volume_percent = 40;
  edited.heard_when_muted = 0;
  edited.ring_once = 1;
  edited.skipped_ring = 1797231600;
  AlarmOptions skipping;
  skipping.skipped_ring = 1797231600;
  AlarmOptions out_of_range;
  out_of_range.snooze_minutes = 0;
  out_of_range.fade_seconds = 7;
  out_of_range.ring_minutes = 2;
  out_of_range.volume_percent = 101;
  out_of_range.heard_when_muted = 5;
  out_of_range.ring_once = 9;
  const Shown defaults = {10, "minutes", "Off", "Until stopped", 100, "100%", true, false};
  const Row rows[] = {
      {"the defaults", AlarmOptions{}, defaults, [](wxDialog*) {}, AlarmOptions{}},
      {"every field edited, the skipped ring kept", skipping, defaults,
       [](wxDialog* dialog) {
         SetSnooze(dialog, 1);
         EXPECT_EQ(ControlOf<wxStaticText>(dialog, Dialog::kSnoozeUnitId)->GetLabel(), "minute");
         ControlOf<wxChoice>(dialog, Dialog::kFadeId)->SetSelection(4);
         ControlOf<wxChoice>(dialog, Dialog::kRingForId)->SetSelection(4);
         SetVolume(dialog, 40);
         EXPECT_EQ(ControlOf<wxStaticText>(dialog, Dialog::kVolumeValueId)->GetLabel(), "40%");
         ControlOf<wxCheckBox>(dialog, Dialog::kHeardWhenMutedId)->SetValue(false);
         ControlOf<wxCheckBox>(dialog, Dialog::kRingOnceId)->SetValue(true);
       },
       edited},
      {"edited ones shown as they are",
       edited,
       {1, "minute", "2 minutes", "15 minutes", 40, "40%", false, true},
       [](wxDialog*) {},
       edited},
      {"values out of range shown as their defaults", out_of_range, defaults, [](wxDialog*) {},
       AlarmOptions{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Shown shown{};
    AlarmOptions output;
    const int result = RunDialog(row.stored, {Interact([&](wxDialog* dialog) {
                                   shown = ShownIn(dialog);
                                   row.edit(dialog);
                                   Click(dialog, wxID_OK);
                                 })},
                                 &output);
    ASSERT_EQ(result, wxID_OK);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(output, row.returned);
  }
}

TEST(AlarmOptionsDialogTest, OffersEachChoiceInItsOrder) {
  std::vector<std::string> fade;
  std::vector<std::string> ring_for;
  RunDialog(
      AlarmOptions{}, {Interact([&](wxDialog* dialog) {
        for (const wxString& entry : ControlOf<wxChoice>(dialog, Dialog::kFadeId)->GetStrings()) {
          fade.push_back(entry.utf8_string());
        }
        for (const wxString& entry :
             ControlOf<wxChoice>(dialog, Dialog::kRingForId)->GetStrings()) {
          ring_for.push_back(entry.utf8_string());
        }
        Click(dialog, wxID_CANCEL);
      })});
  EXPECT_EQ(fade, (std::vector<std::string>{"Off", "15 seconds", "30 seconds", "1 minute",
                                            "2 minutes", "5 minutes"}));
  EXPECT_EQ(ring_for,
            (std::vector<std::string>{"Until stopped", "1 minute", "5 minutes", "10 minutes",
                                      "15 minutes", "30 minutes", "60 minutes"}));
}

TEST(AlarmOptionsDialogTest, CancelEscAndTheCloseBoxEndItWithoutOk) {
  struct Row {
    const char* name;
    std::function<void(wxDialog*)> cancel;
  };
  const Row rows[] = {
      {"Cancel", [](wxDialog* dialog) { Click(dialog, wxID_CANCEL); }},
      {"Esc", [](wxDialog* dialog) { PressKey(dialog, WXK_ESCAPE); }},
      {"close box", [](wxDialog* dialog) { dialog->Close(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(RunDialog(AlarmOptions{}, {Interact([&](wxDialog* dialog) {
                          SetSnooze(dialog, 25);
                          row.cancel(dialog);
                        })}),
              wxID_CANCEL);
  }
}

// Each field follows its label in the tab order, so the label's access key reaches it; the focus
// starts on the first field and Enter presses OK.
TEST(AlarmOptionsDialogTest, FieldsFollowTheirLabelsInTabOrderAndOkIsTheDefault) {
  std::vector<int> order;
  int focus = 0;
  int default_button = 0;
  RunDialog(AlarmOptions{}, {Interact([&](wxDialog* dialog) {
              for (wxWindow* child : dialog->GetChildren()) {
                order.push_back(child->GetId());
              }
              const wxWindow* focused = wxWindow::FindFocus();
              while (focused != nullptr && focused->GetParent() != dialog) {
                focused = focused->GetParent();
              }
              focus = focused != nullptr ? focused->GetId() : 0;
              if (const auto* button = dynamic_cast<wxButton*>(dialog->GetDefaultItem())) {
                default_button = button->GetId();
              }
              Click(dialog, wxID_CANCEL);
            })});
  EXPECT_EQ(order,
            (std::vector<int>{Dialog::kSnoozeLabelId, Dialog::kSnoozeMinutesId,
                              Dialog::kSnoozeUnitId, Dialog::kFadeLabelId, Dialog::kFadeId,
                              Dialog::kRingForLabelId, Dialog::kRingForId, Dialog::kVolumeLabelId,
                              Dialog::kVolumeId, Dialog::kVolumeValueId, Dialog::kHeardWhenMutedId,
                              Dialog::kRingOnceId, wxID_CANCEL, wxID_OK}));
  EXPECT_EQ(focus, Dialog::kSnoozeMinutesId);
  EXPECT_EQ(default_button, wxID_OK);
}

// What a screen reader is told, and what the keyboard does: each field is named by its label's
// words, labelled by the label, and reached by its access key, which no other text of the dialog
// has (GTK's own button labels included); the texts that only show a value label nothing.
TEST(AlarmOptionsDialogTest, EachFieldIsNamedLabelledAndReachedByItsLabel) {
  struct Field {
    int label;
    int field;
    const char* name;
  };
  const Field fields[] = {
      {Dialog::kSnoozeLabelId, Dialog::kSnoozeMinutesId, "Snooze length"},
      {Dialog::kFadeLabelId, Dialog::kFadeId, "Grow gently"},
      {Dialog::kRingForLabelId, Dialog::kRingForId, "Ring for"},
      {Dialog::kVolumeLabelId, Dialog::kVolumeId, "Alarm volume"},
  };
  struct Seen {
    bool key_reaches_the_field = false;
    std::string name;
    bool labelled_by_its_label = false;
  };
  std::vector<Seen> seen;
  std::vector<bool> plain_texts_label_nothing;
  std::vector<std::pair<unsigned, std::string>> keys;
  RunDialog(
      AlarmOptions{}, {Interact([&](wxDialog* dialog) {
        GtkWindow* window = GTK_WINDOW(dialog->GetHandle());
        for (const Field& field : fields) {
          GtkWidget* label = dialog->FindWindow(field.label)->GetHandle();
          // Where the field takes its input: a slider's scale inside its box.
          GtkWidget* input = dialog->FindWindow(field.field)->GetConnectWidget();
          AtkObject* accessible = gtk_widget_get_accessible(input);
          Seen facts;
          gtk_widget_mnemonic_activate(label, FALSE);
          GtkWidget* focus = gtk_window_get_focus(window);
          facts.key_reaches_the_field =
              focus != nullptr && (focus == input || gtk_widget_is_ancestor(focus, input));
          facts.name = atk_object_get_name(accessible);
          AtkRelationSet* relations = atk_object_ref_relation_set(accessible);
          AtkRelation* labelled =
              atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
          GPtrArray* targets = labelled != nullptr ? atk_relation_get_target(labelled) : nullptr;
          facts.labelled_by_its_label =
              targets != nullptr && targets->len == 1 &&
              g_ptr_array_index(targets, 0) == gtk_widget_get_accessible(label);
          g_object_unref(relations);
          seen.push_back(facts);
        }
        for (const int plain : {Dialog::kSnoozeUnitId, Dialog::kVolumeValueId}) {
          plain_texts_label_nothing.push_back(
              gtk_label_get_mnemonic_widget(GTK_LABEL(dialog->FindWindow(plain)->GetHandle())) ==
              nullptr);
        }
        keys = AccessKeysOf(dialog);
        Click(dialog, wxID_CANCEL);
      })});
  ASSERT_EQ(seen.size(), std::size(fields));
  for (std::size_t at = 0; at < seen.size(); ++at) {
    SCOPED_TRACE(fields[at].name);
    EXPECT_TRUE(seen[at].key_reaches_the_field);
    EXPECT_EQ(seen[at].name, fields[at].name);
    EXPECT_TRUE(seen[at].labelled_by_its_label);
  }
  EXPECT_EQ(plain_texts_label_nothing, (std::vector<bool>{true, true}));
  std::vector<std::pair<unsigned, std::string>> expected = {{'s', "Snooze length:"},
                                                            {'g', "Grow gently:"},
                                                            {'r', "Ring for:"},
                                                            {'v', "Alarm volume:"},
                                                            {'h', "Heard when the sound is muted"},
                                                            {'o', "Ring once"}};
  EXPECT_EQ(keys, expected) << "OK and Cancel take no key: Enter and Esc are theirs";
}

}  // namespace
}  // namespace tockwell::testing
