#include "ui/wx/alarm_options_dlg.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/translation.h"
#include "ui/wx/accessibility.h"
#include "ui/wx/field_label.h"
#include "ui/wx/plain_text.h"
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

// The desktop's own spacing (GNOME's guidelines): 12 pixels around the content and between a
// label and its field, 6 between the rows of one group and between a field and its unit.
constexpr int kMargin = 12;
constexpr int kLabelGap = 12;
constexpr int kRowGap = 6;
constexpr int kGroupGap = 12;
constexpr int kSliderWidth = 160;
// Page Up and Page Down move the volume by a tenth of the whole, as the Windows slider's ticks.
constexpr int kVolumePage = 10;

// A field's name for a screen reader: its label as read, without the access key's "&" and the
// colon (with the space some languages put before it).
std::string FieldName(std::u16string_view label) {
  std::u16string name;
  for (std::size_t at = 0; at < label.size(); ++at) {
    if (label[at] == u'&' && at + 1 < label.size()) {
      ++at;
    }
    name.push_back(label[at]);
  }
  while (!name.empty() && (name.back() == u':' || name.back() == u' ' || name.back() == u'\u00A0' ||
                           name.back() == u'\u202F')) {
    name.pop_back();
  }
  return Utf8(name);
}

// A text whose width changes with the value it shows takes the room of its widest one, so that
// nothing beside it moves.
void KeepWidestOf(wxStaticText* text, const std::vector<std::u16string>& shown) {
  int widest = 0;
  for (const std::u16string& each : shown) {
    widest = std::max(widest, text->GetTextExtent(ToWx(each)).x);
  }
  text->SetMinSize(wxSize(widest, -1));
}

// A button that shows the text it is given. wxGTK makes a button with a stock id and that stock's
// English text one of GTK's stock buttons, whose label and access key are GTK's, in GTK's own
// translation: "_OK" or "_Valider" would share their keys with the fields' labels. A label that
// names no stock is shown as it is.
wxButton* NewPlainButton(wxWindow* parent, int id, std::u16string_view label) {
  auto* button = new wxButton(parent, id, ToWx(label));
  gtk_button_set_label(GTK_BUTTON(button->GetHandle()), Utf8(label).c_str());
  return button;
}

wxChoice* NewChoice(wxWindow* parent, int id, const std::vector<OptionChoice>& choices) {
  wxArrayString labels;
  for (const OptionChoice& choice : choices) {
    labels.Add(ToWx(choice.label));
  }
  return new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, labels);
}

}  // namespace

CAlarmOptionsDlg::CAlarmOptionsDlg(wxWindow* owner, const AlarmOptions& current)
    : wxDialog(owner, wxID_ANY, ToWx(Tr(u"Alarm options")), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      options_(WithinRange(current)),
      fade_choices_(FadeChoices()),
      ring_for_choices_(RingForChoices()) {
  CreateControls();
  ArrangeControls();
  // The unit's plural form follows the number as it is typed, not only as the arrows set it.
  Bind(wxEVT_SPINCTRL, &CAlarmOptionsDlg::OnSnoozeArrows, this, kSnoozeMinutesId);
  Bind(wxEVT_TEXT, &CAlarmOptionsDlg::OnSnoozeTyped, this, kSnoozeMinutesId);
  Bind(wxEVT_SLIDER, &CAlarmOptionsDlg::OnVolumeMoved, this, kVolumeId);
}

void CAlarmOptionsDlg::OnSnoozeArrows(wxSpinEvent&) {
  ShowSnoozeUnit();
}

void CAlarmOptionsDlg::OnSnoozeTyped(wxCommandEvent&) {
  ShowSnoozeUnit();
}

void CAlarmOptionsDlg::OnVolumeMoved(wxCommandEvent&) {
  ShowVolume();
}

// Created in the tab order, each label just before its field.
void CAlarmOptionsDlg::CreateControls() {
  // TRANSLATORS: how long a snooze lasts; a number of minutes follows.
  const std::u16string snooze_label = Tr(u"&Snooze length:");
  auto* snooze_caption = new FieldLabel(this, kSnoozeLabelId, ToWx(snooze_label));
  snooze_minutes_ = new wxSpinCtrl(
      this, kSnoozeMinutesId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
      static_cast<int>(kFewestSnoozeMinutes), static_cast<int>(kMostSnoozeMinutes));
  snooze_unit_ = new PlainText(this, kSnoozeUnitId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE);

  // TRANSLATORS: the alarm starts quiet and grows to its volume over the time chosen beside it.
  const std::u16string fade_label = Tr(u"&Grow gently:");
  auto* fade_caption = new FieldLabel(this, kFadeLabelId, ToWx(fade_label));
  fade_ = NewChoice(this, kFadeId, fade_choices_);

  // TRANSLATORS: how long the alarm rings before it stops by itself.
  const std::u16string ring_for_label = Tr(u"&Ring for:");
  auto* ring_for_caption = new FieldLabel(this, kRingForLabelId, ToWx(ring_for_label));
  ring_for_ = NewChoice(this, kRingForId, ring_for_choices_);

  const std::u16string volume_label = Tr(u"Alarm &volume:");
  auto* volume_caption = new FieldLabel(this, kVolumeLabelId, ToWx(volume_label));
  volume_ = new wxSlider(this, kVolumeId, static_cast<int>(kLoudestVolumePercent),
                         static_cast<int>(kQuietestVolumePercent),
                         static_cast<int>(kLoudestVolumePercent), wxDefaultPosition,
                         wxSize(kSliderWidth, -1), wxSL_HORIZONTAL);
  volume_->SetPageSize(kVolumePage);
  volume_value_ = new PlainText(this, kVolumeValueId, wxEmptyString, wxDefaultPosition,
                                wxDefaultSize, wxST_NO_AUTORESIZE | wxALIGN_RIGHT);

  // TRANSLATORS: the alarm unmutes the computer's sound, and raises it, while it rings.
  const std::u16string heard_label = Tr(u"&Heard when the sound is muted");
  heard_when_muted_ = new wxCheckBox(this, kHeardWhenMutedId, ToWx(heard_label));
  // TRANSLATORS: the alarm rings at its next time only, then switches itself off.
  ring_once_ = new wxCheckBox(this, kRingOnceId, ToWx(Tr(u"Ring &once")));

  NewPlainButton(this, wxID_CANCEL, Tr(u"Cancel"));
  wxButton* ok = NewPlainButton(this, wxID_OK, Tr(u"OK"));
  ok->SetDefault();
  snooze_minutes_->SetFocus();

  std::vector<std::u16string> units;
  std::vector<std::u16string> volumes;
  for (std::uint32_t minutes = kFewestSnoozeMinutes; minutes <= kMostSnoozeMinutes; ++minutes) {
    units.push_back(SnoozeUnit(minutes));
  }
  for (std::uint32_t percent = kQuietestVolumePercent; percent <= kLoudestVolumePercent;
       ++percent) {
    volumes.push_back(VolumeText(percent));
  }
  KeepWidestOf(snooze_unit_, units);
  KeepWidestOf(volume_value_, volumes);

  snooze_caption->Label(snooze_minutes_);
  fade_caption->Label(fade_);
  ring_for_caption->Label(ring_for_);
  volume_caption->Label(volume_);
  // A choice would be read by the entry it shows, and a field by its label's colon.
  SetAccessibleName(snooze_minutes_, FieldName(snooze_label).c_str());
  SetAccessibleName(fade_, FieldName(fade_label).c_str());
  SetAccessibleName(ring_for_, FieldName(ring_for_label).c_str());
  SetAccessibleName(volume_, FieldName(volume_label).c_str());
}

void CAlarmOptionsDlg::ArrangeControls() {
  const wxSizerFlags label = wxSizerFlags().CentreVertical().Left();
  const wxSizerFlags field = wxSizerFlags().CentreVertical();

  auto* fields = new wxFlexGridSizer(2, wxSize(kLabelGap, kRowGap));
  const auto add_row = [&](int label_id, wxSizer* row) {
    fields->Add(FindWindow(label_id), label);
    fields->Add(row, field);
  };
  const auto beside = [&](wxWindow* first, wxWindow* second) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(first, field);
    if (second != nullptr) {
      row->AddSpacer(kRowGap);
      row->Add(second, field);
    }
    return row;
  };
  // The two choices as wide as the widest of them, so that the fields line up on the right too.
  const int choice_width = std::max(fade_->GetBestSize().x, ring_for_->GetBestSize().x);
  fade_->SetMinSize(wxSize(choice_width, -1));
  ring_for_->SetMinSize(wxSize(choice_width, -1));
  add_row(kSnoozeLabelId, beside(snooze_minutes_, snooze_unit_));
  add_row(kFadeLabelId, beside(fade_, nullptr));
  add_row(kRingForLabelId, beside(ring_for_, nullptr));
  add_row(kVolumeLabelId, beside(volume_, volume_value_));

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(fields);
  content->AddSpacer(kGroupGap);
  content->Add(heard_when_muted_);
  content->AddSpacer(kRowGap);
  content->Add(ring_once_);

  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(static_cast<wxButton*>(FindWindow(wxID_OK)));
  buttons->AddButton(static_cast<wxButton*>(FindWindow(wxID_CANCEL)));
  buttons->Realize();

  auto* root = new wxBoxSizer(wxVERTICAL);
  root->Add(content, wxSizerFlags().Expand().Border(wxALL, kMargin));
  root->AddSpacer(kGroupGap - kMargin);
  root->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, kMargin));
  SetSizerAndFit(root);
  CentreOnParent();
}

bool CAlarmOptionsDlg::TransferDataToWindow() {
  if (!wxDialog::TransferDataToWindow()) {
    return false;
  }
  snooze_minutes_->SetValue(static_cast<int>(options_.snooze_minutes));
  fade_->SetSelection(static_cast<int>(ChoiceIndexOf(fade_choices_, options_.fade_seconds)));
  ring_for_->SetSelection(
      static_cast<int>(ChoiceIndexOf(ring_for_choices_, options_.ring_minutes)));
  volume_->SetValue(static_cast<int>(options_.volume_percent));
  heard_when_muted_->SetValue(options_.heard_when_muted == 1);
  ring_once_->SetValue(options_.ring_once == 1);
  ShowSnoozeUnit();
  ShowVolume();
  return true;
}

bool CAlarmOptionsDlg::TransferDataFromWindow() {
  if (!wxDialog::TransferDataFromWindow()) {
    return false;
  }
  options_.snooze_minutes = static_cast<std::uint32_t>(snooze_minutes_->GetValue());
  const auto chosen = [](const wxChoice* choice, const std::vector<OptionChoice>& choices) {
    const int at = choice->GetSelection();
    return choices[at >= 0 && static_cast<std::size_t>(at) < choices.size()
                       ? static_cast<std::size_t>(at)
                       : 0]
        .value;
  };
  options_.fade_seconds = chosen(fade_, fade_choices_);
  options_.ring_minutes = chosen(ring_for_, ring_for_choices_);
  options_.volume_percent = static_cast<std::uint32_t>(volume_->GetValue());
  options_.heard_when_muted = heard_when_muted_->GetValue() ? 1 : 0;
  options_.ring_once = ring_once_->GetValue() ? 1 : 0;
  options_ = WithinRange(options_);
  return true;
}

void CAlarmOptionsDlg::ShowSnoozeUnit() {
  const int minutes = snooze_minutes_->GetValue();
  snooze_unit_->SetLabel(ToWx(SnoozeUnit(static_cast<std::uint32_t>(std::max(minutes, 0)))));
}

void CAlarmOptionsDlg::ShowVolume() {
  volume_value_->SetLabel(ToWx(VolumeText(static_cast<std::uint32_t>(volume_->GetValue()))));
}

}  // namespace tockwell
