#include "ui/wx/settings_dlg.h"

#include <cstdint>

#include <gtk/gtk.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "clock/settings_rules.h"
#include "core/translation.h"
#include "ui/wx/accessibility.h"
#include "ui/wx/dialog_units.h"
#include "ui/wx/error_box.h"
#include "ui/wx/own_button_label.h"
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

// Each name is translated alone; the patterns after them are the picker's, not the user's.
wxString SoundFileFilter() {
  return ToWx(Tr(u"MP3 files (*.mp3)")) + "|*.mp3|" + ToWx(Tr(u"WAV files (*.wav)")) + "|*.wav|" +
         ToWx(Tr(u"All files (*.*)")) + "|*.*";
}

// The weekdays shortened as a calendar's columns are.
std::array<std::u16string, 7> DayLabels() {
  return {
      // TRANSLATORS: Monday, shortened to two letters as a calendar's column.
      Tr(u"Mo"),
      // TRANSLATORS: Tuesday, shortened to two letters as a calendar's column.
      Tr(u"Tu"),
      // TRANSLATORS: Wednesday, shortened to two letters as a calendar's column.
      Tr(u"We"),
      // TRANSLATORS: Thursday, shortened to two letters as a calendar's column.
      Tr(u"Th"),
      // TRANSLATORS: Friday, shortened to two letters as a calendar's column.
      Tr(u"Fr"),
      // TRANSLATORS: Saturday, shortened to two letters as a calendar's column.
      Tr(u"Sa"),
      // TRANSLATORS: Sunday, shortened to two letters as a calendar's column.
      Tr(u"Su"),
  };
}

// A flag of 2 is neither on nor off for the clock, so its box shows the undetermined state; the
// user can still only tick or clear it.
wxCheckBox* NewFlagBox(wxWindow* parent, int id, std::u16string_view label) {
  return new wxCheckBox(parent, id, ToWx(label), wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
}

// GTK's file chooser takes its buttons' words from the toolkit's stock labels, which the
// program's catalogs do not reach: they are given again in the user's language.
void TranslatePickerButtons(wxFileDialog& picker) {
  GtkWidget* dialog = picker.GetHandle();
  if (dialog == nullptr || !GTK_IS_DIALOG(dialog)) {
    return;
  }
  const auto relabel = [dialog](int response, std::u16string_view label) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (button != nullptr && GTK_IS_BUTTON(button)) {
      gtk_button_set_label(GTK_BUTTON(button), MnemonicLabel(label).c_str());
    }
  };
  relabel(GTK_RESPONSE_CANCEL, Tr(u"&Cancel"));
  relabel(GTK_RESPONSE_ACCEPT, Tr(u"&Open"));
}

void ShowFlag(wxCheckBox* box, std::int32_t& flag) {
  box->Set3StateValue(static_cast<wxCheckBoxState>(CheckStateOf(flag)));
}

std::int32_t ReadFlag(const wxCheckBox* box) {
  return static_cast<std::int32_t>(box->Get3StateValue());
}

}  // namespace

CSettingsDlg::CSettingsDlg(wxWindow* owner, const AlarmSettings& current,
                           const LocalCalendar& calendar)
    : wxDialog(owner, wxID_ANY, ToWx(Tr(u"Settings")), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      settings_(current),
      calendar_(calendar) {
  CreateControls();
  ArrangeControls();
  Bind(wxEVT_BUTTON, &CSettingsDlg::OnOkClicked, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CSettingsDlg::OnOpenSoundFileClicked, this, kOpenSoundFileId);
}

// Created in the tab order the user walks through.
void CSettingsDlg::CreateControls() {
  auto* ok = new wxButton(this, wxID_OK, ToWx(Tr(u"OK")));
  auto* cancel = new wxButton(this, wxID_CANCEL, ToWx(Tr(u"Cancel")));
  ShowOwnLabel(ok);
  ShowOwnLabel(cancel);
  sound_file_ = new wxTextCtrl(this, kSoundFileId);
  alarm_time_ = new wxTimePickerCtrl(this, kAlarmTimeId);
  alarm_on_ = NewFlagBox(this, kAlarmOnId, Tr(u"Alarm On"));
  open_sound_file_ = new wxButton(this, kOpenSoundFileId, ToWx(Tr(u"Open sound file ...")));
  const std::array<std::u16string, 7> day_labels = DayLabels();
  for (std::size_t day = 0; day < days_.size(); ++day) {
    days_[day] = NewFlagBox(this, kMondayId + static_cast<int>(day), day_labels[day]);
  }
  talk_ = NewFlagBox(this, kTalkId, Tr(u"Talk each whole hour"));
  suptalk_ = NewFlagBox(this, kSupTalkId, Tr(u"Suppress talking since 00:00 until 08:00"));
  ok->SetDefault();
  ok->SetFocus();
  // The dialog has no labels, so nothing names the two fields for a screen reader; their names
  // come from the texts beside them.
  SetAccessibleName(sound_file_, Utf8(Tr(u"Sound file")).c_str());
  SetAccessibleName(alarm_time_, Utf8(Tr(u"Alarm time")).c_str());
}

void CSettingsDlg::ArrangeControls() {
  const auto row = [] { return new wxBoxSizer(wxHORIZONTAL); };
  const wxSizerFlags centred = wxSizerFlags().CentreVertical();

  KeepTemplateSize(alarm_time_, wxSize(DluX(this, 100), -1));
  auto* time_row = row();
  time_row->Add(alarm_time_, centred);
  time_row->AddSpacer(DluX(this, 8));
  time_row->Add(alarm_on_, centred);

  auto* days_row = row();
  constexpr std::array<int, 7> kDayWidths = {27, 28, 26, 27, 27, 26, 24};
  for (std::size_t day = 0; day < days_.size(); ++day) {
    KeepTemplateSize(days_[day], wxSize(DluX(this, kDayWidths[day]), -1));
    days_row->Add(days_[day], centred);
  }

  sound_file_->SetMinSize(Dlu(this, 100, 14));
  KeepTemplateSize(open_sound_file_, Dlu(this, 100, 14));
  auto* file_row = row();
  file_row->Add(sound_file_, wxSizerFlags(1).CentreVertical());
  file_row->AddSpacer(DluX(this, 10));
  file_row->Add(open_sound_file_, centred);

  auto* speech_row = row();
  speech_row->Add(talk_, centred);
  speech_row->AddSpacer(DluX(this, 7));
  speech_row->Add(suptalk_, centred);

  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(time_row);
  content->AddSpacer(DluY(this, 14));
  content->Add(days_row);
  content->AddSpacer(DluY(this, 15));
  content->Add(file_row, wxSizerFlags().Expand());
  content->AddSpacer(DluY(this, 12));
  content->Add(speech_row);

  auto* buttons = row();
  buttons->AddStretchSpacer();
  for (const int id : {int{wxID_OK}, int{wxID_CANCEL}}) {
    wxWindow* button = FindWindow(id);
    KeepTemplateSize(button, Dlu(this, 50, 14));
    buttons->Add(button, wxSizerFlags().Border(wxLEFT, DluX(this, 4)));
  }

  // The template leaves a wide margin on the left and a band on top; wxSizerFlags takes one
  // border width, so the margins are spacers.
  auto* indented = row();
  indented->AddSpacer(DluX(this, 49));
  indented->Add(content, wxSizerFlags(1));
  indented->AddSpacer(DluX(this, 7));

  auto* root = new wxBoxSizer(wxVERTICAL);
  root->AddSpacer(DluY(this, 46));
  root->Add(indented, wxSizerFlags().Expand());
  root->AddSpacer(DluY(this, 19));
  root->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, DluX(this, 7)));
  SetSizerAndFit(root);
  CentreOnParent();
}

bool CSettingsDlg::TransferDataToWindow() {
  if (!wxDialog::TransferDataToWindow()) {
    return false;
  }
  const LocalTimeFields alarm = calendar_.FieldsOf(settings_.alarm_time);
  if (alarm.hour >= 0) {
    alarm_time_->SetTime(alarm.hour, alarm.minute, alarm.second);
  }
  ShowFlag(alarm_on_, settings_.alarm_on);
  sound_file_->ChangeValue(ToWx(settings_.sound_file));
  for (std::size_t day = 0; day < days_.size(); ++day) {
    ShowFlag(days_[day], settings_.days[day]);
  }
  ShowFlag(talk_, settings_.talk);
  ShowFlag(suptalk_, settings_.suptalk);
  return true;
}

bool CSettingsDlg::TransferDataFromWindow() {
  if (!wxDialog::TransferDataFromWindow()) {
    return false;
  }
  int hour = 0;
  int minute = 0;
  int second = 0;
  if (alarm_time_->GetTime(&hour, &minute, &second)) {
    if (const auto changed = WithTimeOfDay(settings_.alarm_time, hour, minute, second, calendar_)) {
      settings_.alarm_time = *changed;
    }
  }
  settings_.alarm_on = ReadFlag(alarm_on_);
  settings_.sound_file = FromWx(sound_file_->GetValue());
  for (std::size_t day = 0; day < days_.size(); ++day) {
    settings_.days[day] = ReadFlag(days_[day]);
  }
  settings_.talk = ReadFlag(talk_);
  settings_.suptalk = ReadFlag(suptalk_);
  return true;
}

void CSettingsDlg::OnOpenSoundFileClicked(wxCommandEvent&) {
  after_click_.Open(*this, [this] {
    wxFileDialog picker(this, ToWx(Tr(u"Open sound file")), wxString(), wxString(),
                        SoundFileFilter(), wxFD_OPEN);
    TranslatePickerButtons(picker);
    if (picker.ShowModal() == wxID_OK) {
      sound_file_->SetValue(picker.GetPath());
    }
  });
}

void CSettingsDlg::OnOkClicked(wxCommandEvent&) {
  // The box that refuses OK is modal too.
  after_click_.Open(*this, [this] {
    TransferDataFromWindow();
    if (SoundFileMissing(settings_.alarm_on, settings_.sound_file)) {
      ShowErrorBox(ToWx(Tr(u"Please use some sound file.")), this);
      return;
    }
    EndModal(wxID_OK);
  });
}

}  // namespace tockwell
