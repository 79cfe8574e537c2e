#include "autostart_login_start.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "private_bus.h"
#include "system_requests.h"
#include "temp_config_dir.h"
#include "tockwell_error.h"

namespace tockwell {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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
  EXPECT_NE(Read(Entry()).find("\nExec=\"" + self.string() + "\"\n"), std::string::npos)
      << Read(Entry());
  EXPECT_TRUE(login_start->Enabled());
  // Only the entry itself is left in the folder: the temporary file was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), {}), 1);

  login_start->Disable();
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(login_start->Enabled());
  login_start->Disable();
}

// A launcher (GIO's, which GNOME's session uses for autostart) reads the Exec back to the same
// program, whatever characters its path holds.
TEST_F(AutostartLoginStartTest, PathsWithSpecialCharactersLaunchThatProgram) {
  const char* const folders[] = {
      "with space",
      "quote\" and 'single'",
      "dollar $HOME and `tick`",
      "back\\slash",
      "100% sure %f",
      "semi;colon & <angle> |pipe| #hash",
      "tab\tand ~tilde",
      "Größe ☃",
  };
  const fs::path heard = config_.root() / "heard";
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    const fs::path program = config_.root() / folder / "clock";
    fs::create_directories(program.parent_path());
    {
      std::ofstream script(program);
      script << "#!/bin/sh\nprintf '%s' \"$0\" > '" << heard.string() << "'\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    fs::remove(heard);

    AutostartLoginStart login_start(program);
    login_start.Enable();
    EXPECT_EQ(Validate(Entry()), "");
    EXPECT_TRUE(login_start.Enabled());
    EXPECT_FALSE(AutostartLoginStart(config_.root() / "clock").Enabled());

    if (std::string(folder).find('%') != std::string::npos) {
      // GIO looks for the program before it undoes "%%", so it loads no such entry at all.
      continue;
    }
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(Entry().c_str());
    ASSERT_NE(info, nullptr) << Read(Entry());
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error))
        << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);
    // The program starts in milliseconds; the bound is for a busy machine.
    EXPECT_TRUE(testing::RunUntil([&] { return fs::exists(heard) && !Read(heard).empty(); }));
    EXPECT_EQ(Read(heard), program.string());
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
         std::string text = Read(entry);
         text.replace(text.find("X-GNOME-Autostart-enabled=true"), 30,
                      "X-GNOME-Autostart-enabled=false");
         std::ofstream(entry) << text;
       },
       false},
      {"another program",
       [](const fs::path& entry) {
         std::string text = Read(entry);
         text.replace(text.find("Exec="), 5, "Exec=/usr/bin/other ");
         std::ofstream(entry) << text;
       },
       false},
      {"this program by a link, unquoted, with an argument",
       [](const fs::path& entry) {
         const fs::path link = entry.parent_path() / "link-to-clock";
         fs::create_symlink(fs::read_symlink("/proc/self/exe"), link);
         std::string text = Read(entry);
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

}  // namespace
}  // namespace tockwell
