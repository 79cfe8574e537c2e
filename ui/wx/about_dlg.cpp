#include "ui/wx/about_dlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "core/text_format.h"
#include "core/translation.h"
#include "ui/wx/dialog_units.h"
#include "ui/wx/own_button_label.h"
#include "ui/wx/plain_text.h"
#include "ui/wx/tockwell_version.h"
#include "ui/wx/window_icons.h"
#include "ui/wx/wx_text.h"

namespace tockwell {
namespace {

constexpr char16_t kRightsNotice[] = u"Copyright \u00A9 2026 Quillon";
constexpr int kPictureSize = 32;

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* owner)
    : wxDialog(owner, wxID_ANY, ToWx(Tr(u"About MFCTockwell")), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
  auto* picture = new wxStaticBitmap(this, wxID_ANY, TockwellIconBundleOfSize(kPictureSize));
  // TRANSLATORS: %s is the version number, such as 1.08.
  const std::u16string version_text =
      FormatText(Tr(u"Tockwell, Version %s"), {std::string(kTockwellVersion)});
  auto* version = new PlainText(this, wxID_ANY, ToWx(version_text));
  auto* rights = new PlainText(this, wxID_ANY, ToWx(kRightsNotice));
  auto* ok = new wxButton(this, wxID_OK, ToWx(Tr(u"OK")));
  ShowOwnLabel(ok);
  ok->SetDefault();
  ok->SetFocus();
  KeepTemplateSize(ok, Dlu(this, 50, 14));

  auto* texts = new wxBoxSizer(wxVERTICAL);
  texts->Add(version);
  texts->AddSpacer(DluY(this, 4));
  texts->Add(rights);

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(picture);
  top->AddSpacer(DluX(this, 8));
  top->Add(texts, wxSizerFlags(1));

  auto* root = new wxBoxSizer(wxVERTICAL);
  root->Add(top, wxSizerFlags().Expand().Border(wxLEFT | wxTOP | wxRIGHT, DluX(this, 14)));
  root->AddSpacer(DluY(this, 7));
  root->Add(ok, wxSizerFlags().Right().Border(wxRIGHT | wxBOTTOM, DluX(this, 7)));
  SetSizerAndFit(root);
  CentreOnParent();
}

}  // namespace tockwell
