#pragma once

// Resource numbers the program and its tests share with tockwell.rc.
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MFCTOCKWELL_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_SETTINGS 130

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
