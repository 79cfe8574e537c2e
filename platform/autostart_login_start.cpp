/*
 * Turns the start at login on and off through a desktop entry in the user's autostart folder, and
 * reads back whether it is on. The file is the only record: no result is cached, and the entry's
 * path is worked out from the environment at each call. Enable quotes and escapes the program's
 * path into the Exec value; Enabled undoes both and compares the result with the path given to the
 * constructor. The two directions must therefore change together.
 */
#include "autostart_login_start.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "tockwell_error.h"

namespace tockwell {
namespace {

constexpr const char* kGroup = "Desktop Entry";

using KeyFilePointer = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// Relative values are passed over at each step, since they would make the entry's place depend on
// the working directory. An empty path means that no base was found.
std::filesystem::path ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    // GLib falls back to the password database.
    home = g_get_home_dir();
  }
  // Checked again because GLib's answer may itself be missing or relative.
  if (home == nullptr || home[0] != '/') {
    return {};
  }
  return std::filesystem::path(home) / ".config";
}

[[noreturn]] void Fail(const std::string& what, int error_number) {
  throw TockwellError(kResultFail, what + ": " + std::strerror(error_number));
}

// The first argument of an Exec value as read from the file (string escapes already undone).
std::string FirstExecArgument(const std::string& exec) {
  std::string argument;
  std::size_t at = 0;
  // A quoted argument ends at the first quote without a backslash, so it may hold spaces; an
  // unquoted one ends at the first space, or at the end of the value.
  if (!exec.empty() && exec[0] == '"') {
    for (at = 1; at < exec.size() && exec[at] != '"'; ++at) {
      if (exec[at] == '\\' && at + 1 < exec.size()) {
        ++at;
      }
      argument += exec[at];
    }
  } else {
    argument = exec.substr(0, exec.find(' '));
  }
  std::string unescaped;
  for (at = 0; at < argument.size(); ++at) {
    unescaped += argument[at];
    // Of a doubled percent sign the second is skipped, so "100%%" gives "100%"; a single one stays
    // as it is.
    if (argument[at] == '%' && at + 1 < argument.size() && argument[at + 1] == '%') {
      ++at;
    }
  }
  return unescaped;
}

// Writes everything, or says why not.
int WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  // A write may take only part of the text, so the loop goes on from what was taken; one
  // interrupted by a signal is tried again.
  while (written < text.size()) {
    const ssize_t now = ::write(fd, text.data() + written, text.size() - written);
    if (now < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    written += static_cast<std::size_t>(now);
  }
  return 0;
}

}  // namespace

// Empty when the link cannot be read, which Enable refuses.
std::filesystem::path RunningProgramPath() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program;
}

AutostartLoginStart::AutostartLoginStart(std::filesystem::path program)
    : program_(std::move(program)) {}

std::filesystem::path AutostartLoginStart::EntryPath() {
  const std::filesystem::path config = ConfigFolder();
  return config.empty() ? config : config / "autostart" / kEntryName;
}

std::string AutostartLoginStart::ExecArgument(const std::string& argument) {
  // Quoting first: inside double quotes these four take a backslash. Then the string escapes
  // of every value, so each of those backslashes is written twice.
  std::string quoted = "\"";
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  quoted += '"';
  std::string written;
  // For /opt/a$b the first pass gives "/opt/a\$b" with its quotes, and this one "/opt/a\\$b".
  // Reading the key takes one backslash off, FirstExecArgument the other. A raw newline would end
  // the Exec line early.
  for (const char c : quoted) {
    switch (c) {
      case '\\':
        written += "\\\\";
        break;
      case '\n':
        written += "\\n";
        break;
      case '\t':
        written += "\\t";
        break;
      case '\r':
        written += "\\r";
        break;
      case '%':
        // A field code otherwise.
        written += "%%";
        break;
      default:
        written += c;
    }
  }
  return written;
}

bool AutostartLoginStart::Enabled() const {
  const std::filesystem::path entry = EntryPath();
  if (entry.empty()) {
    return false;
  }
  const KeyFilePointer file(g_key_file_new(), g_key_file_free);
  if (!g_key_file_load_from_file(file.get(), entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return false;
  }
  // Missing keys read as false, as the desktops read them.
  if (g_key_file_get_boolean(file.get(), kGroup, "Hidden", nullptr)) {
    return false;
  }
  // A missing switch must count as on, unlike a missing Hidden: the error tells a key that is
  // absent or not a boolean from one that says false.
  GError* no_switch = nullptr;
  const gboolean gnome_enabled =
      g_key_file_get_boolean(file.get(), kGroup, "X-GNOME-Autostart-enabled", &no_switch);
  const bool switched_off = no_switch == nullptr && !gnome_enabled;
  g_clear_error(&no_switch);
  if (switched_off) {
    return false;
  }
  char* exec = g_key_file_get_string(file.get(), kGroup, "Exec", nullptr);
  if (exec == nullptr) {
    return false;
  }
  const std::filesystem::path named = FirstExecArgument(exec);
  g_free(exec);
  if (named == program_) {
    return true;
  }
  // The same file by another path, a link say, starts the same program.
  std::error_code error;
  // False also on an error, as when the file the entry names no longer exists.
  return std::filesystem::equivalent(named, program_, error);
}

// Replaces whatever entry is there, so a Hidden key or a switch set to false goes with it.
void AutostartLoginStart::Enable() {
  const std::filesystem::path entry = EntryPath();
  if (entry.empty()) {
    throw TockwellError(kResultFail, "no home folder was found for the autostart folder");
  }
  if (program_.empty() || !program_.is_absolute()) {
    throw TockwellError(kResultFail, "the path of the running program is not known");
  }
  // Key files are UTF-8 text, while a Linux path may hold other bytes.
  if (!g_utf8_validate(program_.c_str(), -1, nullptr)) {
    throw TockwellError(kResultFail,
                        "the path of the program is not UTF-8 text: " + program_.string());
  }
  const std::string text = std::string("[Desktop Entry]\n") +
                           "Type=Application\n"
                           "Name=Tockwell\n"
                           "Comment=Shows the time, rings an alarm and speaks the whole hours\n"
                           "Exec=" +
                           ExecArgument(program_.string()) + "\n" +
                           "Icon=tockwell\n"
                           "Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n";

  std::error_code made;
  // A folder that already exists is no error.
  std::filesystem::create_directories(entry.parent_path(), made);
  if (made) {
    Fail("the folder " + entry.parent_path().string() + " could not be made", made.value());
  }
  // Written beside the entry, so that the rename stays within one file system and readers find
  // either the old entry or the whole new one. mkstemp puts the real name into the string, which
  // the rename and the unlink then use.
  std::string temporary = entry.string() + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    Fail(entry.string() + " could not be written", errno);
  }
  // Keeps the first error: each later step runs only while it is 0, except the close, which must
  // happen regardless.
  int failure = WriteAll(fd, text);
  // Readable by others like every other file the desktop keeps there.
  if (failure == 0 && ::fchmod(fd, 0644) != 0) {
    failure = errno;
  }
  // Before the rename, so that a crash does not leave the entry's name on a file whose text never
  // reached the disk.
  if (failure == 0 && ::fsync(fd) != 0) {
    failure = errno;
  }
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0 && ::rename(temporary.c_str(), entry.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::unlink(temporary.c_str());
    Fail(entry.string() + " could not be written", failure);
  }
}

void AutostartLoginStart::Disable() {
  const std::filesystem::path entry = EntryPath();
  if (entry.empty()) {
    return;
  }
  // An entry that is already gone is what was asked for, so disabling twice succeeds.
  if (::unlink(entry.c_str()) != 0 && errno != ENOENT) {
    Fail(entry.string() + " could not be removed", errno);
  }
}

}  // namespace tockwell
