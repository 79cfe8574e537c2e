#include "core/clock_tick.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/recording_sink.h"

namespace tockwell {
namespace {

using testing::RecordingSink;

constexpr std::int32_t kSunday = 0, kMonday = 1, kSaturday = 6;

LocalTimeFields At(int hour, int minute, int second, int weekday = kMonday) {
  return {hour, minute, second, weekday};
}

const LocalTimeFields kUnconvertible{};
const LocalTimeFields kAlarm0730 = At(7, 30, 0);
const std::string kError =
    "ShowSoundError Unrecognized sound file format. \nPlease choose another sound file.";

AlarmSettings ArmedForMonday() {
  AlarmSettings settings;
  settings.alarm_on = 1;
  settings.days[0] = 1;  // Mo
  settings.sound_file = u"bell.mp3";
  return settings;
}

AlarmSettings Talking(std::int32_t talk, std::int32_t suptalk) {
  AlarmSettings settings;
  settings.talk = talk;
  settings.suptalk = suptalk;
  return settings;
}

struct TickCase {
  const char* name;
  LocalTimeFields now;
  LocalTimeFields alarm;
  AlarmSettings settings;
  ClockTickFlags flags_before;
  std::vector<std::string> calls;
  ClockTickFlags flags_after;
  bool result = true;
  bool start_succeeds = true;
};

void ExpectTick(const TickCase& row) {
  SCOPED_TRACE(row.name);
  RecordingSink sink;
  sink.start_succeeds = row.start_succeeds;
  ClockTickFlags flags = row.flags_before;
  bool result = RunClockTick(row.now, row.alarm, row.settings, flags, sink);
  EXPECT_EQ(sink.calls, row.calls);
  EXPECT_EQ(flags.ringing, row.flags_after.ringing);
  EXPECT_EQ(flags.hour_announced, row.flags_after.hour_announced);
  EXPECT_EQ(result, row.result);
}

TEST(ClockTick, TimeTextPadsEachFieldBelowTen) {
  const std::vector<std::pair<LocalTimeFields, std::string>> rows = {
      {At(9, 5, 7), "09:05:07"},    {At(0, 0, 0), "00:00:00"},       {At(23, 59, 59), "23:59:59"},
      {At(10, 10, 10), "10:10:10"}, {kUnconvertible, "0-1:0-1:0-1"},
  };
  for (const auto& [now, text] : rows) {
    EXPECT_EQ(ToUtf8(FormatTimeText(now)), text);
  }
}

TEST(ClockTick, HourlySpeech) {
  const std::vector<TickCase> rows = {
      {"midnight is spoken in the plural",
       At(0, 0, 0),
       kAlarm0730,
       Talking(1, 0),
       {},
       {"ShowTime 00:00:00", "SpeakHour 0 hours."},
       {0, 1}},
      {"one o'clock likewise",
       At(1, 0, 0),
       kAlarm0730,
       Talking(1, 0),
       {},
       {"ShowTime 01:00:00", "SpeakHour 1 hours."},
       {0, 1}},
      {"speech off", At(8, 0, 0), kAlarm0730, Talking(0, 0), {}, {"ShowTime 08:00:00"}, {0, 0}},
      {"talk 2 is not on",
       At(8, 0, 0),
       kAlarm0730,
       Talking(2, 0),
       {},
       {"ShowTime 08:00:00"},
       {0, 0}},
      {"suppressed at 00",
       At(0, 0, 0),
       kAlarm0730,
       Talking(1, 1),
       {},
       {"ShowTime 00:00:00"},
       {0, 0}},
      {"suppressed at 07",
       At(7, 0, 0),
       kAlarm0730,
       Talking(1, 1),
       {},
       {"ShowTime 07:00:00"},
       {0, 0}},
      {"suptalk 2 suppresses too",
       At(3, 0, 0),
       kAlarm0730,
       Talking(1, 2),
       {},
       {"ShowTime 03:00:00"},
       {0, 0}},
      {"08 is the first hour after the quiet night",
       At(8, 0, 0),
       kAlarm0730,
       Talking(1, 1),
       {},
       {"ShowTime 08:00:00", "SpeakHour 8 hours."},
       {0, 1}},
      {"later runs of minute 0 stay silent",
       At(8, 0, 1),
       kAlarm0730,
       Talking(1, 0),
       {0, 1},
       {"ShowTime 08:00:01"},
       {0, 1}},
      {"minute 1 clears the flag",
       At(8, 1, 0),
       kAlarm0730,
       Talking(1, 0),
       {0, 1},
       {"ShowTime 08:01:00"},
       {0, 0}},
      {"started during minute 0 speaks at once",
       At(14, 0, 37),
       kAlarm0730,
       Talking(1, 0),
       {},
       {"ShowTime 14:00:37", "SpeakHour 14 hours."},
       {0, 1}},
  };
  for (const auto& row : rows) {
    ExpectTick(row);
  }
}

TEST(ClockTick, Alarm) {
  AlarmSettings monday = ArmedForMonday();
  AlarmSettings armed_twice = monday;
  armed_twice.alarm_on = 2;
  AlarmSettings day_flag_two = monday;
  day_flag_two.days[0] = 2;
  AlarmSettings sunday = monday;
  sunday.days = {0, 0, 0, 0, 0, 0, 1};
  AlarmSettings saturday = monday;
  saturday.days = {0, 0, 0, 0, 0, 1, 0};
  AlarmSettings talking_alarm = monday;
  talking_alarm.talk = 1;

  const std::vector<TickCase> rows = {
      {"rings at its second",
       At(7, 30, 0),
       kAlarm0730,
       monday,
       {},
       {"ShowTime 07:30:00", "StartAlarmSound bell.mp3"},
       {1, 0}},
      {"ringing blocks a restart",
       At(7, 30, 0),
       kAlarm0730,
       monday,
       {1, 0},
       {"ShowTime 07:30:00"},
       {1, 0}},
      {"one second late is too late",
       At(7, 30, 1),
       kAlarm0730,
       monday,
       {},
       {"ShowTime 07:30:01"},
       {0, 0}},
      {"alarm_on 2 is not armed",
       At(7, 30, 0),
       kAlarm0730,
       armed_twice,
       {},
       {"ShowTime 07:30:00"},
       {0, 0}},
      {"day flag 2 is not set",
       At(7, 30, 0),
       kAlarm0730,
       day_flag_two,
       {},
       {"ShowTime 07:30:00"},
       {0, 0}},
      {"Tuesday flag off", At(7, 30, 0, 2), kAlarm0730, monday, {}, {"ShowTime 07:30:00"}, {0, 0}},
      {"Sunday takes Su",
       At(7, 30, 0, kSunday),
       kAlarm0730,
       sunday,
       {},
       {"ShowTime 07:30:00", "StartAlarmSound bell.mp3"},
       {1, 0}},
      {"Saturday takes Sa",
       At(7, 30, 0, kSaturday),
       kAlarm0730,
       saturday,
       {},
       {"ShowTime 07:30:00", "StartAlarmSound bell.mp3"},
       {1, 0}},
      {"Su does not serve Monday",
       At(7, 30, 0),
       kAlarm0730,
       sunday,
       {},
       {"ShowTime 07:30:00"},
       {0, 0}},
      {"failing start pauses, then reports",
       At(7, 30, 0),
       kAlarm0730,
       monday,
       {},
       {"ShowTime 07:30:00", "StartAlarmSound bell.mp3", "Pause 1000", kError},
       {0, 0},
       false,
       false},
      {"speech comes before the alarm on a whole hour",
       At(7, 0, 0),
       At(7, 0, 0),
       talking_alarm,
       {},
       {"ShowTime 07:00:00", "SpeakHour 7 hours.", "StartAlarmSound bell.mp3"},
       {1, 1}},
      {"unconvertible alarm time never rings",
       At(7, 30, 0),
       kUnconvertible,
       monday,
       {},
       {"ShowTime 07:30:00"},
       {0, 0}},
      {"unconvertible now neither rings nor speaks",
       kUnconvertible,
       kUnconvertible,
       talking_alarm,
       {},
       {"ShowTime 0-1:0-1:0-1"},
       {0, 0}},
  };
  for (const auto& row : rows) {
    ExpectTick(row);
  }
}

TEST(ClockTick, FailingSpeechKeepsTheHourMarkedAndSkipsTheAlarm) {
  AlarmSettings settings = ArmedForMonday();
  settings.talk = 1;
  RecordingSink sink;
  sink.speech_fails = true;
  ClockTickFlags flags;
  EXPECT_THROW(RunClockTick(At(7, 0, 0), At(7, 0, 0), settings, flags, sink), TockwellError);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"ShowTime 07:00:00", "SpeakHour 7 hours."}));
  EXPECT_EQ(flags.hour_announced, 1);
  EXPECT_EQ(flags.ringing, 0);

  // The next run of the same second reaches the alarm and does not try the voice again.
  sink.calls.clear();
  EXPECT_TRUE(RunClockTick(At(7, 0, 0), At(7, 0, 0), settings, flags, sink));
  EXPECT_EQ(sink.calls,
            (std::vector<std::string>{"ShowTime 07:00:00", "StartAlarmSound bell.mp3"}));
}

TEST(ClockTick, StopDuringTheAlarmSecondRingsAgainOnTheNextRun) {
  AlarmSettings settings = ArmedForMonday();
  RecordingSink sink;
  ClockTickFlags flags;
  RunClockTick(At(7, 30, 0), kAlarm0730, settings, flags, sink);
  flags.ringing = 0;  // "Stop sound"
  RunClockTick(At(7, 30, 0), kAlarm0730, settings, flags, sink);
  EXPECT_EQ(std::count(sink.calls.begin(), sink.calls.end(), "StartAlarmSound bell.mp3"), 2);
  EXPECT_EQ(flags.ringing, 1);
}

}  // namespace
}  // namespace tockwell
