#pragma once

#include <windows.h>

#include <string_view>

#include "core/translation.h"
#include "res/resource.h"

namespace tockwell {

// The English texts of the dialog templates in res/tockwell.rc, control by control, marked here
// for the catalogs, since xgettext does not read a resource script: the templates hold the
// English only, and a window that shows the user's language sets each text through Tr as it
// initialises. The catalog test keeps this list equal to the templates. Not listed: the main
// window's caption, the time display's placeholder and the rights notice, which stay as they are
// in every language; "%s" in the about box's version stands for the version number.
struct TemplateText {
  int dialog;
  int control;  // 0 for the dialog's caption; -1 for the about box's unnumbered texts
  std::u16string_view english;
};

inline constexpr TemplateText kTemplateTexts[] = {
    {IDD_SETTINGS, 0, TrNoop(u"Settings")},
    {IDD_SETTINGS, IDOK, TrNoop(u"OK")},
    {IDD_SETTINGS, IDCANCEL, TrNoop(u"Cancel")},
    {IDD_SETTINGS, IDC_ALARM_ON, TrNoop(u"Alarm On")},
    {IDD_SETTINGS, IDC_OPEN_SOUND_FILE, TrNoop(u"Open sound file ...")},
    {IDD_SETTINGS, IDC_MONDAY, TrNoop(u"Mo")},
    {IDD_SETTINGS, IDC_TUESDAY, TrNoop(u"Tu")},
    {IDD_SETTINGS, IDC_WEDNESDAY, TrNoop(u"We")},
    {IDD_SETTINGS, IDC_THURSDAY, TrNoop(u"Th")},
    {IDD_SETTINGS, IDC_FRIDAY, TrNoop(u"Fr")},
    {IDD_SETTINGS, IDC_SATURDAY, TrNoop(u"Sa")},
    {IDD_SETTINGS, IDC_SUNDAY, TrNoop(u"Su")},
    {IDD_SETTINGS, IDC_TALK, TrNoop(u"Talk each whole hour")},
    {IDD_SETTINGS, IDC_SUPTALK, TrNoop(u"Suppress talking since 00:00 until 08:00")},
    {IDD_MFCTOCKWELL_DIALOG, IDOK, TrNoop(u"Settings")},
    {IDD_MFCTOCKWELL_DIALOG, IDCANCEL, TrNoop(u"E&xit")},
    {IDD_MFCTOCKWELL_DIALOG, IDC_STOP_SOUND, TrNoop(u"Stop sound")},
    {IDD_ABOUTBOX, 0, TrNoop(u"About MFCTockwell")},
    {IDD_ABOUTBOX, -1, TrNoop(u"Tockwell, Version %s")},
    {IDD_ABOUTBOX, IDOK, TrNoop(u"OK")},
    {IDD_ALARM_OPTIONS, 0, TrNoop(u"Alarm options")},
    {IDD_ALARM_OPTIONS, IDC_SNOOZE_LABEL, TrNoop(u"&Snooze length:")},
    {IDD_ALARM_OPTIONS, IDC_FADE_LABEL, TrNoop(u"&Grow gently:")},
    {IDD_ALARM_OPTIONS, IDC_RING_FOR_LABEL, TrNoop(u"&Ring for:")},
    {IDD_ALARM_OPTIONS, IDC_VOLUME_LABEL, TrNoop(u"Alarm &volume:")},
    {IDD_ALARM_OPTIONS, IDC_HEARD_WHEN_MUTED, TrNoop(u"&Heard when the sound is muted")},
    {IDD_ALARM_OPTIONS, IDC_RING_ONCE, TrNoop(u"Ring &once")},
    {IDD_ALARM_OPTIONS, IDOK, TrNoop(u"OK")},
    {IDD_ALARM_OPTIONS, IDCANCEL, TrNoop(u"Cancel")},
};

}  // namespace tockwell
