#include "platform/system/autostart_login_start.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "core/text.h"
#include "core/text_format.h"
#include "core/tockwell_error.h"
#include "core/translation.h"
#include "platform/xdg/user_config_folder.h"

namespace tockwell {
namespace {

constexpr const char* kGroup = "Desktop Entry";
// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

using KeyFilePointer = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

// The pattern names the path as %1$s and the system's words for the error as %2$s.
[[noreturn]] void Fail(std::u16string_view pattern, const std::filesystem::path& path,
                       int error_number) {
  throw TockwellError(
      kResultFail, FormatUtf8(pattern, {path.string(), std::string(std::strerror(error_number))}));
}

// The first argument of an Exec value as read from the file (string escapes already undone).
std::string FirstExecArgument(const std::string& exec) {
  std::string argument;
  std::size_t at = 0;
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
    if (argument[at] == '%' && at + 1 < argument.size() && argument[at + 1] == '%') {
      ++at;
    }
  }
  return unescaped;
}

// Writes everything, or says why not.
int WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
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

// The file that the entry's links lead to, or the entry itself when it is no link. A dotfile
// manager keeps the file in a folder of its own and would put a replaced link back.
std::filesystem::path LinkedFile(const std::filesystem::path& entry) {
  std::filesystem::path file = entry;
  for (int links = 0; links < kMostLinks; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(file, error)) {
      return file;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(file, error);
    if (error) {
      Fail(Tr(u"%1$s could not be read: %2$s"), entry, error.value());
    }
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
  Fail(Tr(u"%1$s could not be written: %2$s"), entry, ELOOP);
}

// Writes the file whole or not at all: a temporary file beside it, renamed over it. A new file
// is made as the user's umask (and the folder's default ACL) allow; one written again keeps the
// mode its owner gave it.
void WriteWhole(const std::filesystem::path& file, const std::string& text) {
  struct stat existing {};
  const bool exists = ::stat(file.c_str(), &existing) == 0;
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;  // before the translation's allocations
    Fail(Tr(u"%1$s could not be written: %2$s"), file, error);
  }
  int failure = WriteAll(fd, text);
  if (failure == 0 && exists && ::fchmod(fd, existing.st_mode & 07777) != 0) {
    failure = errno;
  }
  if (failure == 0 && ::fsync(fd) != 0) {
    failure = errno;
  }
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) {
    failure = errno;
  }
  if (failure != 0) {
    ::unlink(temporary.c_str());
    Fail(Tr(u"%1$s could not be written: %2$s"), file, failure);
  }
}

}  // namespace

AutostartLoginStart::AutostartLoginStart(std::filesystem::path program)
    : program_(std::move(program)) {}

std::filesystem::path AutostartLoginStart::EntryPath() {
  const std::filesystem::path config = UserConfigFolder();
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
  return std::filesystem::equivalent(named, program_, error);
}

namespace {

// The menu entry's comment, which the desktop shows beside the entry in its list of what starts
// at log-in: in English, and in the user's language as the menu entry has it.
std::string Comments() {
  constexpr std::u16string_view kComment =
      TrNoop(u"Shows the time, rings an alarm and speaks the whole hours");
  std::string comments = "Comment=" + ToUtf8(kComment).value_or("") + "\n";
  const std::vector<std::string> languages = ProcessTranslator().languages();
  if (const std::u16string translated = Tr(kComment);
      !languages.empty() && translated != kComment) {
    comments += "Comment[" + languages.front() + "]=" + ToUtf8(translated).value_or("") + "\n";
  }
  return comments;
}

}  // namespace

std::string AutostartLoginStart::EntryText(Start start) const {
  return std::string("[Desktop Entry]\n") +
         "Type=Application\n"
         "Name=Tockwell\n" +
         Comments() + "Exec=" + ExecArgument(program_.string()) + "\n" +
         "Icon=org.quillon.Tockwell\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n" +
         (start == Start::kHidden ? "Hidden=true\n" : "");
}

void AutostartLoginStart::Enable() {
  const std::filesystem::path entry = EntryPath();
  if (entry.empty()) {
    throw TockwellError(kResultFail, TrUtf8(u"no home folder was found for the autostart folder"));
  }
  if (program_.empty() || !program_.is_absolute()) {
    throw TockwellError(kResultFail, TrUtf8(u"the path of the running program is not known"));
  }
  if (!g_utf8_validate(program_.c_str(), -1, nullptr)) {
    throw TockwellError(
        kResultFail,
        FormatUtf8(Tr(u"the path of the program is not UTF-8 text: %s"), {program_.string()}));
  }
  // The Exec argument is quoted, and a field code inside quotes is undefined: launchers differ
  // on "%%" there, and GNOME's (GIO) loads no such entry at all.
  if (program_.string().find('%') != std::string::npos) {
    throw TockwellError(kResultFail,
                        FormatUtf8(Tr(u"the program's path holds a \"%%\", which the desktop does "
                                      "not start from an autostart entry: %s"),
                                   {program_.string()}));
  }
  std::error_code made;
  std::filesystem::create_directories(entry.parent_path(), made);
  if (made) {
    Fail(Tr(u"the folder %1$s could not be made: %2$s"), entry.parent_path(), made.value());
  }
  WriteWhole(LinkedFile(entry), EntryText(Start::kAtLogIn));
}

void AutostartLoginStart::Disable() {
  const std::filesystem::path entry = EntryPath();
  if (entry.empty()) {
    return;
  }
  const std::filesystem::path file = LinkedFile(entry);
  if (file == entry) {
    if (::unlink(entry.c_str()) != 0 && errno != ENOENT) {
      const int error = errno;  // before the translation's allocations
      Fail(Tr(u"%1$s could not be removed: %2$s"), entry, error);
    }
    return;
  }
  // The link is the dotfile manager's: the file it leads to says not to start, as desktops read
  // a hidden entry. A link that leads nowhere starts nothing already.
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    WriteWhole(file, EntryText(Start::kHidden));
  }
}

}  // namespace tockwell
