#pragma once

// Resource numbers the program and its tests share with tockwell.rc.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MFCTOCKWELL_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_SETTINGS 130
#define IDD_ALARM_OPTIONS 140

// Controls of the main window.
#define IDC_TIME_DISPLAY 1000
#define IDC_STOP_SOUND 1005

// Controls of the settings dialog; the days run Monday to Sunday.
#define IDC_SOUND_FILE 1001
#define IDC_ALARM_TIME 1002
#define IDC_ALARM_ON 1003
#define IDC_OPEN_SOUND_FILE 1004
#define IDC_MONDAY 1006
#define IDC_TUESDAY 1007
#define IDC_WEDNESDAY 1008
#define IDC_THURSDAY 1009
#define IDC_FRIDAY 1010
#define IDC_SATURDAY 1011
#define IDC_SUNDAY 1012
#define IDC_TALK 1014
#define IDC_SUPTALK 1015

// Controls of the alarm options dialog, numbered apart from the first three windows': each label
// just before its field, the snooze length's arrows just after its field.
#define IDC_SNOOZE_LABEL 1100
#define IDC_SNOOZE_MINUTES 1101
#define IDC_SNOOZE_SPIN 1102
#define IDC_SNOOZE_UNIT 1103
#define IDC_FADE_LABEL 1104
#define IDC_FADE 1105
#define IDC_RING_FOR_LABEL 1106
#define IDC_RING_FOR 1107
#define IDC_VOLUME_LABEL 1108
#define IDC_VOLUME 1109
#define IDC_VOLUME_VALUE 1110
#define IDC_HEARD_WHEN_MUTED 1111
#define IDC_RING_ONCE 1112
