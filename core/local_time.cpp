#include "core/local_time.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tockwell {

namespace {

bool ToLocalTm(TimePoint time_point, std::tm& out) {
#ifdef _WIN32
  __time64_t value = time_point;
  return _localtime64_s(&out, &value) == 0;
#else
  std::time_t value = static_cast<std::time_t>(time_point);
  if (static_cast<TimePoint>(value) != time_point) {
    return false;
  }
  return localtime_r(&value, &out) != nullptr;
#endif
}

#ifndef _WIN32
// The file that a TZ value names, or nothing for a rule written out ("CET-1CEST,M3.5.0,...").
std::string ZoneFileOf(const char* tz) {
  std::string name(tz[0] == ':' ? tz + 1 : tz);
  if (name.empty() || name[0] == '/') {
    return name;
  }
  const char* folder = std::getenv("TZDIR");
  return std::string(folder != nullptr && folder[0] != '\0' ? folder : "/usr/share/zoneinfo") +
         "/" + name;
}

struct ZoneFileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  bool operator==(const ZoneFileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};

// glibc rereads a TZ file only when the text of TZ changes. The same file under another
// spelling makes it read the file again, and the original spelling goes straight back.
void RereadZoneNamedByTz(const std::string& tz) {
  std::string respelled = tz[0] == ':' ? tz.substr(1) : tz;
  respelled.insert(respelled[0] == '/' ? 1 : 0, "./");
  ::setenv("TZ", respelled.c_str(), 1);
  ::tzset();
  ::setenv("TZ", tz.c_str(), 1);
  ::tzset();
}
#endif

}  // namespace

void FollowTimeZoneChanges() {
#ifdef _WIN32
  _tzset();
#else
  // Without TZ, glibc's tzset stats /etc/localtime and rereads it when it was replaced.
  ::tzset();
  const char* tz = std::getenv("TZ");
  static std::string watched_tz;
  static std::optional<ZoneFileIdentity> watched_file;
  if (tz == nullptr || tz[0] == '\0') {
    watched_tz.clear();
    watched_file.reset();
    return;
  }
  std::optional<ZoneFileIdentity> identity;
  struct stat info {};
  if (::stat(ZoneFileOf(tz).c_str(), &info) == 0) {
    identity = ZoneFileIdentity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
  }
  const bool same_tz = watched_tz == tz;
  const bool file_changed = !(identity == watched_file);
  watched_tz = tz;
  watched_file = identity;
  if (same_tz && file_changed && identity) {
    RereadZoneNamedByTz(watched_tz);
  }
#endif
}

LocalTimeFields LocalTimeFieldsOf(TimePoint time_point) {
  std::tm local{};
  if (!ToLocalTm(time_point, local)) {
    return LocalTimeFields{};
  }
  return LocalTimeFields{local.tm_hour, local.tm_min, local.tm_sec, local.tm_wday};
}

LocalDateTime SystemCalendar::Now() const {
  return DateTimeOf(CurrentTimePoint()).value_or(LocalDateTime{});
}

std::optional<LocalDateTime> SystemCalendar::DateTimeOf(TimePoint time_point) const {
  std::tm local{};
  if (!ToLocalTm(time_point, local)) {
    return std::nullopt;
  }
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<TimePoint> SystemCalendar::ToTimePoint(const LocalDateTime& local) const {
  std::tm broken_down{};
  broken_down.tm_year = local.year - 1900;
  broken_down.tm_mon = local.month - 1;
  broken_down.tm_mday = local.day;
  broken_down.tm_hour = local.hour;
  broken_down.tm_min = local.minute;
  broken_down.tm_sec = local.second;
  broken_down.tm_isdst = -1;
#ifdef _WIN32
  __time64_t result = _mktime64(&broken_down);
#else
  std::time_t result = std::mktime(&broken_down);
#endif
  if (result == -1) {
    return std::nullopt;
  }
  return static_cast<TimePoint>(result);
}

LocalTimeFields SystemCalendar::FieldsOf(TimePoint time_point) const {
  return LocalTimeFieldsOf(time_point);
}

TimePoint CurrentTimePoint() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tockwell
