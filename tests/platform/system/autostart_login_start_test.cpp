#include "platform/system/autostart_login_start.h"
#include "tests/support/file_text.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/tockwell_error.h"
#include "platform/system/system_requests.h"
#include "tests/platform/system/private_bus.h"
#include "tests/support/temp_config_dir.h"
#include "tests/support/translation_guard.h"

namespace tockwell {
namespace {

namespace fs = std::filesystem;

// desktop-file-validate's verdict: empty when it finds nothing at all to say.
std::string Validate(const fs::path& entry) {
  const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
  std::string said;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[512];
  while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    said += buffer;
  }
  const int status = pipe != nullptr ? ::pclose(pipe) : -1;
  return status == 0 ? said : "exit status " + std::to_string(status) + ": " + said;
}

class AutostartLoginStartTest : public ::testing::Test {
 protected:
  fs::path Entry() const { return config_.root() / "autostart" / "org.quillon.Tockwell.desktop"; }

  testing::TempConfigDir config_;
};

TEST_F(AutostartLoginStartTest, EnableWritesAValidEntryThatStartsThisProgram) {
  const auto login_start = OpenSystemLoginStart();
  ASSERT_NE(login_start, nullptr);
  EXPECT_FALSE(login_start->Enabled());
  login_start->Enable();
  ASSERT_TRUE(fs::exists(Entry()));
  EXPECT_EQ(Validate(Entry()), "");
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_NE(testing::ReadFileText(Entry()).find("\nExec=\"" + self.string() + "\"\n"),
            std::string::npos)
      << testing::ReadFileText(Entry());
  EXPECT_TRUE(login_start->Enabled());
  // Only the entry itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), {}), 1);

  login_start->Disable();
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(login_start->Enabled());
  login_start->Disable();
}

// A launcher (GIO's, which GNOME's session uses for autostart) reads the Exec back to the same
// program, whatever characters its path holds. A "%" cannot be: desktop entries leave a field
// code inside a quoted argument undefined, and GIO looks for the program before it undoes "%%",
// so it would load no such entry at all. That path is refused with the reason.
TEST_F(AutostartLoginStartTest, PathsWithSpecialCharactersLaunchThatProgramOrAreRefused) {
  struct Row {
    const char* folder;
    bool refused;
  };
  const Row rows[] = {
      {"with space", false},
      {"quote\" and 'single'", false},
      {"dollar $HOME and `tick`", false},
      {"back\\slash", false},
      {"semi;colon & <angle> |pipe| #hash", false},
      {"tab\tand ~tilde", false},
      {"Größe ☃", false},
      {"100% sure", true},
      {"field %f code", true},
  };
  const fs::path heard = config_.root() / "heard";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    const fs::path program = config_.root() / row.folder / "clock";
    fs::create_directories(program.parent_path());
    {
      std::ofstream script(program);
      script << "#!/bin/sh\nprintf '%s' \"$0\" > '" << heard.string() << "'\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    fs::remove(heard);
    fs::remove(Entry());

    AutostartLoginStart login_start(program);
    if (row.refused) {
      try {
        login_start.Enable();
        ADD_FAILURE() << "Enable did not refuse";
      } catch (const TockwellError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the program's path holds a \"%\", which the desktop does not start from an "
                  "autostart entry: " +
                      program.string());
      }
      EXPECT_FALSE(fs::exists(Entry()));
      EXPECT_FALSE(login_start.Enabled());
      continue;
    }
    login_start.Enable();
    EXPECT_EQ(Validate(Entry()), "");
    EXPECT_TRUE(login_start.Enabled());
    EXPECT_FALSE(AutostartLoginStart(config_.root() / "clock").Enabled());

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(Entry().c_str());
    ASSERT_NE(info, nullptr) << testing::ReadFileText(Entry());
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);
    // The program starts in milliseconds; the bound is for a busy machine.
    EXPECT_TRUE(testing::RunUntil(
        [&] { return fs::exists(heard) && !testing::ReadFileText(heard).empty(); }));
    EXPECT_EQ(testing::ReadFileText(heard), program.string());
  }
}

// A dotfile manager keeps the entry in a folder of its own and links it into the autostart
// folder, and would link it again if the link were replaced. So the link stays, and the file it
// leads to takes the change both ways: checked, the entry; unchecked, the same entry hidden,
// which the desktops skip as if it were deleted.
TEST_F(AutostartLoginStartTest, LinkedEntryStaysALinkAndTheFileItLeadsToTakesTheChange) {
  struct Row {
    const char* name;
    // Makes the entry a link to `file`, and returns what the link says.
    fs::path (*link)(const fs::path& entry, const fs::path& file);
  };
  const Row rows[] = {
      {"absolute",
       [](const fs::path& entry, const fs::path& file) {
         fs::create_symlink(file, entry);
         return file;
       }},
      {"relative",
       [](const fs::path& entry, const fs::path& file) {
         const fs::path relative = fs::relative(file, entry.parent_path());
         fs::create_symlink(relative, entry);
         return relative;
       }},
      {"to another link",
       [](const fs::path& entry, const fs::path& file) {
         const fs::path between = file.parent_path().parent_path() / "between.desktop";
         fs::create_symlink(file, between);
         fs::create_symlink(between, entry);
         return between;
       }},
  };
  const auto login_start = OpenSystemLoginStart();
  const fs::path dotfiles = config_.root() / "dotfiles";
  const fs::path file = dotfiles / "autostart" / "org.quillon.Tockwell.desktop";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(dotfiles);
    fs::remove_all(Entry().parent_path());
    fs::create_directories(file.parent_path());
    fs::create_directories(Entry().parent_path());
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Old\nExec=/usr/bin/old\n";
    // A mode of the user's own, which the rewritten file keeps.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path link = row.link(Entry(), file);

    login_start->Enable();
    ASSERT_TRUE(fs::is_symlink(Entry()));
    EXPECT_EQ(fs::read_symlink(Entry()), link);
    EXPECT_TRUE(login_start->Enabled()) << testing::ReadFileText(file);
    EXPECT_EQ(Validate(file), "");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // The temporary file was renamed over the file, beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);

    login_start->Disable();
    ASSERT_TRUE(fs::is_symlink(Entry()));
    EXPECT_EQ(fs::read_symlink(Entry()), link);
    EXPECT_FALSE(login_start->Enabled());
    EXPECT_EQ(Validate(file), "");
    EXPECT_NE(testing::ReadFileText(file).find("\nHidden=true\n"), std::string::npos)
        << testing::ReadFileText(file);

    login_start->Enable();
    EXPECT_TRUE(login_start->Enabled());
  }

  // A link whose file is not there (the dotfiles not checked out) is not an entry to hide.
  fs::remove_all(dotfiles);
  login_start->Disable();
  EXPECT_TRUE(fs::is_symlink(Entry()));
  EXPECT_FALSE(fs::exists(file));
}

// Sets the process's umask for the lifetime of the guard.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(previous_); }
  UmaskGuard(const UmaskGuard&) = delete;
  UmaskGuard& operator=(const UmaskGuard&) = delete;

 private:
  mode_t previous_;
};

// A new entry is as open as the user's other new files; one written again keeps the mode its
// owner gave it.
TEST_F(AutostartLoginStartTest, NewEntryFollowsTheUmaskAndARewrittenOneKeepsItsMode) {
  struct Row {
    const char* name;
    mode_t umask;
    std::optional<mode_t> before;
    mode_t after;
  };
  const Row rows[] = {
      {"new, umask 022", 022, std::nullopt, 0644},
      {"new, umask 077", 077, std::nullopt, 0600},
      {"new, umask 002", 002, std::nullopt, 0664},
      {"0600 written again, umask 022", 022, 0600, 0600},
      {"0664 written again, umask 077", 077, 0664, 0664},
  };
  const auto login_start = OpenSystemLoginStart();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(Entry());
    if (row.before) {
      login_start->Enable();
      ASSERT_EQ(::chmod(Entry().c_str(), *row.before), 0);
    }
    const UmaskGuard mask(row.umask);
    login_start->Enable();
    struct stat status {};
    ASSERT_EQ(::stat(Entry().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, row.after) << std::oct << (status.st_mode & 07777);
    EXPECT_TRUE(login_start->Enabled());
  }
}

TEST_F(AutostartLoginStartTest, EntryChangedElsewhereIsSeenAsTheSystemSeesIt) {
  struct Row {
    const char* name;
    void (*change)(const fs::path& entry);
    bool enabled;
  };
  const Row rows[] = {
      {"removed", [](const fs::path& entry) { fs::remove(entry); }, false},
      {"hidden",
       [](const fs::path& entry) { std::ofstream(entry, std::ios::app) << "Hidden=true\n"; },
       false},
      {"switched off in GNOME",
       [](const fs::path& entry) {
         std::string text = testing::ReadFileText(entry);
         text.replace(text.find("X-GNOME-Autostart-enabled=true"), 30,
                      "X-GNOME-Autostart-enabled=false");
         std::ofstream(entry) << text;
       },
       false},
      {"another program",
       [](const fs::path& entry) {
         std::string text = testing::ReadFileText(entry);
         text.replace(text.find("Exec="), 5, "Exec=/usr/bin/other ");
         std::ofstream(entry) << text;
       },
       false},
      {"this program by a link, unquoted, with an argument",
       [](const fs::path& entry) {
         const fs::path link = entry.parent_path() / "link-to-clock";
         fs::create_symlink(fs::read_symlink("/proc/self/exe"), link);
         std::string text = testing::ReadFileText(entry);
         const auto start = text.find("Exec=");
         text.replace(start, text.find('\n', start) - start, "Exec=" + link.string() + " --x");
         std::ofstream(entry) << text;
       },
       true},
      {"not a desktop entry", [](const fs::path& entry) { std::ofstream(entry) << "Exec\n"; },
       false},
  };
  const auto login_start = OpenSystemLoginStart();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    login_start->Enable();
    ASSERT_TRUE(login_start->Enabled());
    row.change(Entry());
    EXPECT_EQ(login_start->Enabled(), row.enabled);
    // Checking the entry again writes it afresh.
    login_start->Enable();
    EXPECT_TRUE(login_start->Enabled());
    fs::remove(Entry().parent_path() / "link-to-clock");
  }
}

TEST_F(AutostartLoginStartTest, FailuresSayWhichFileAndWhy) {
  const auto login_start = OpenSystemLoginStart();
  // A file where the folder should be: the folder cannot be made.
  std::ofstream(config_.root() / "autostart") << "";
  try {
    login_start->Enable();
    ADD_FAILURE() << "Enable did not fail";
  } catch (const TockwellError& error) {
    EXPECT_EQ(std::string(error.what()), "the folder " + (config_.root() / "autostart").string() +
                                             " could not be made: Not a directory");
  }
  EXPECT_FALSE(login_start->Enabled());

  // A folder of that name where the entry should be: it cannot be removed as a file.
  fs::remove(config_.root() / "autostart");
  fs::create_directories(Entry() / "inside");
  try {
    login_start->Disable();
    ADD_FAILURE() << "Disable did not fail";
  } catch (const TockwellError& error) {
    EXPECT_EQ(std::string(error.what()),
              Entry().string() + " could not be removed: Is a directory");
  }
}

// The desktop lists the entry with its comment in the user's language, as the menu entry's; the
// reasons of a failure are the user's language too, with the system's words for the error.
TEST_F(AutostartLoginStartTest, TheEntryAndTheReasonsAreInTheUsersLanguage) {
  const testing::TranslationGuard language({"de"});
  const auto login_start = OpenSystemLoginStart();
  login_start->Enable();
  const std::string entry = testing::ReadFileText(Entry());
  EXPECT_NE(entry.find("\nComment=Shows the time, rings an alarm and speaks the whole hours\n"
                       "Comment[de]=Zeigt die Uhrzeit, weckt und sagt die vollen Stunden an\n"),
            std::string::npos)
      << entry;
  EXPECT_EQ(Validate(Entry()), "");
  login_start->Disable();

  // A file where the folder should be: the folder cannot be made.
  fs::remove_all(config_.root() / "autostart");
  std::ofstream(config_.root() / "autostart") << "";
  try {
    login_start->Enable();
    ADD_FAILURE() << "Enable did not fail";
  } catch (const TockwellError& error) {
    EXPECT_EQ(std::string(error.what()), "der Ordner " + (config_.root() / "autostart").string() +
                                             " konnte nicht angelegt werden: Not a directory");
  }
}

}  // namespace
}  // namespace tockwell
