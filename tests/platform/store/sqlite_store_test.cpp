/*
 * Exercises the settings store on real files in a temporary configuration folder: what a first
 * start writes, how handles read and write, and what happens when the file is damaged, linked,
 * locked or in an unusable folder. The usual path is EnsureStoredDefaults as the program's start,
 * then LoadSettings and SaveSettings through store_, with RawDatabase as a second connection that
 * checks the rows without going through the store. Where one test runs several file cases, it
 * clears the folder between them, unless copies are meant to pile up. Forked children play a
 * program killed in mid-save or one run by another user.
 */
#include "platform/store/sqlite_store.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/alarm_settings.h"
#include "core/registry_layout.h"
#include "core/text.h"
#include "tests/platform/store/confined_run.h"
#include "tests/platform/store/raw_database.h"
#include "tests/support/fixed_calendar.h"
#include "tests/support/temp_config_dir.h"
#include "tests/support/time_zone_guard.h"

namespace tockwell {
namespace {

using testing::FixedCalendar;
using testing::RawDatabase;
using testing::TempConfigDir;
using testing::TimeZoneGuard;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, so a comparison with non-empty content also proves that the file is there.
std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SqliteStoreTest : public ::testing::Test {
 protected:
  // The order of the members matters: the temporary folder has to be in place before
  // DefaultRegistryPath() is asked for the store's path, and the time zone before the calendar is
  // used.
  TempConfigDir config_;
  TimeZoneGuard zone_{"Europe/Prague"};
  FixedCalendar calendar_{{2026, 12, 14, 7, 59, 57}};
  SqliteStore store_{DefaultRegistryPath()};

  // Drops the outcome on purpose of brevity: after a failed load the caller gets whatever
  // LoadSettings left in the settings, which the test with a folder in place of the file looks at.
  AlarmSettings Load() {
    AlarmSettings settings;
    LoadSettings(store_, calendar_, settings);
    return settings;
  }

  // The start sets the file aside whole, runs on the defaults, records where the old file went
  // for the user to be told, and the next save makes a new one.
  void ExpectSetAsideAndStartedAnew(const std::string& content) {
    // Callers must start with no earlier copy in the folder, because the name checked below is
    // that of a first damage; a second one would be kept under ".damaged.2".
    EXPECT_TRUE(EnsureStoredDefaults(store_).ok);
    AlarmSettings loaded = Load();
    EXPECT_EQ(loaded.sound_file, u"rock_classic.mp3");
    loaded.talk = 1;
    SaveSettings(store_, calendar_, loaded);
    EXPECT_EQ(Load().talk, 1);
    std::filesystem::path aside = store_.file();
    // += appends to the file name without a separator, giving registry.db.damaged beside the
    // settings file.
    aside += ".damaged";
    EXPECT_EQ(Contents(aside), content);
    EXPECT_EQ(UnseenSettingsDamage(store_), FromUtf8(aside.string()));
    EXPECT_EQ(RawDatabase(store_.file()).Values().size(), 14u) << "the state is a key of its own";
  }
};

TEST_F(SqliteStoreTest, LivesInTheUsersConfigFolderPrivately) {
  EXPECT_EQ(store_.file(), config_.registry_file());
  EnsureStoredDefaults(store_);
  struct stat info {};
  ASSERT_EQ(::stat(config_.registry_file().parent_path().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: the
  // folder for its owner alone, and below it the file without any execute bit.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(config_.registry_file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SqliteStoreTest, FirstStartLeavesExactlyTheFourteenValuesOfTheLayout) {
  EnsureStoredDefaults(store_);
  RawDatabase raw(store_.file());
  // Rows are (name, type, size) in binary order, so capitals come before small letters. Numbers
  // are type 4 with 4 bytes. The sound file is type 1 in UTF-16 with its terminator:
  // "rock_classic.mp3" has 16 characters, so (16 + 1) * 2 = 34 bytes.
  const std::vector<std::tuple<std::string, int, int>> expected = {
      {"Fr", 4, 4},        {"Mo", 4, 4},       {"Sa", 4, 4},        {"Su", 4, 4},
      {"Th", 4, 4},        {"Tu", 4, 4},       {"We", 4, 4},        {"alarm_hour", 4, 4},
      {"alarm_min", 4, 4}, {"alarm_on", 4, 4}, {"alarm_sec", 4, 4}, {"sound_file", 1, 34},
      {"suptalk", 4, 4},   {"talk", 4, 4},
  };
  EXPECT_EQ(raw.Values(), expected);
  // Numbers are stored with the low byte first, so hour 7 reads 07000000.
  EXPECT_EQ(raw.Text("SELECT hex(data) FROM registry_value WHERE name = 'alarm_hour'"), "07000000");
  EXPECT_EQ(raw.Text("SELECT hex(data) FROM registry_value WHERE name = 'sound_file'"),
            "72006F0063006B005F0063006C00610073007300690063002E006D0070003300"
            "0000");
  // Each ancestor of the settings key has a row of its own, and a start without damage adds no
  // further key.
  EXPECT_EQ(raw.Text("SELECT path FROM registry_key ORDER BY path"),
            "Software|Software\\Quillon|Software\\Quillon\\Tockwell");
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
}

TEST_F(SqliteStoreTest, SettingsRoundTripIncludingALongPath) {
  EnsureStoredDefaults(store_);
  AlarmSettings settings;
  settings.alarm_on = 1;
  settings.alarm_time = *calendar_.ToTimePoint({2026, 12, 14, 6, 45, 10});
  settings.days = {1, 1, 1, 1, 1, 0, 0};
  settings.talk = 1;
  settings.suptalk = 1;
  // 8 + 300 + 4 = 312 characters, one of them outside ASCII; with the terminator that makes 626
  // bytes, so neither a short fixed buffer nor a narrowing to ASCII would pass.
  settings.sound_file = u"/m\u00fasica/" + std::u16string(300, u'x') + u".mp3";
  SaveSettings(store_, calendar_, settings);
  AlarmSettings loaded = Load();
  // The layout keeps hour, minute and second but no date, so the loaded instant may fall on
  // another day. It is levelled here for the comparison of the other fields, and the time of day
  // is checked on its own below.
  loaded.alarm_time = settings.alarm_time;
  EXPECT_EQ(loaded, settings);
  EXPECT_EQ(calendar_.FieldsOf(Load().alarm_time), (LocalTimeFields{6, 45, 10, 1}));
}

TEST_F(SqliteStoreTest, ReadHandleRefusesWritesAndNamesIgnoreCase) {
  EnsureStoredDefaults(store_);
  auto key = store_.Open(u"SOFTWARE\\quillon\\tockwell", StoreMode::Read);
  ASSERT_TRUE(key);
  // The other three bytes are zero, so this is the number 1 as the layout stores it.
  const std::byte one[4] = {std::byte{1}};
  EXPECT_FALSE(key->Set(u"talk", 4, one));
  std::byte buffer[4] = {};
  QueryResult result = key->Query(u"ALARM_HOUR", buffer);
  EXPECT_EQ(result.status, QueryStatus::Ok);
  EXPECT_EQ(buffer[0], std::byte{7});

  // Two bytes cannot take the 34 of the sound file. The query must report the full size, so that a
  // caller can come back with a large enough buffer, and must leave the bytes already there alone:
  // 0x55 shows any partial copy.
  std::byte small[2] = {std::byte{0x55}, std::byte{0x55}};
  result = key->Query(u"sound_file", small);
  EXPECT_EQ(result.status, QueryStatus::MoreData);
  EXPECT_EQ(result.size, 34u);
  EXPECT_EQ(small[0], std::byte{0x55});
  EXPECT_EQ(key->Query(u"missing", buffer).status, QueryStatus::NotFound);
}

TEST_F(SqliteStoreTest, OpenNeverCreates) {
  // With no file yet, both modes must fail and leave none behind, not even an empty one. The last
  // check covers the other case, a file that exists but lacks the key.
  EXPECT_FALSE(store_.Open(layout::kKeyPath, StoreMode::Read));
  EXPECT_FALSE(store_.Open(layout::kKeyPath, StoreMode::Write));
  EXPECT_FALSE(std::filesystem::exists(store_.file()));
  EnsureStoredDefaults(store_);
  EXPECT_FALSE(store_.Open(u"Software\\Other", StoreMode::Read));
}

TEST_F(SqliteStoreTest, WritesLandWholeWhenTheHandleCloses) {
  EnsureStoredDefaults(store_);
  {
    auto writer = store_.Open(layout::kKeyPath, StoreMode::Write);
    ASSERT_TRUE(writer);
    const std::byte one[4] = {std::byte{1}};
    ASSERT_TRUE(writer->Set(u"talk", 4, one));
    ASSERT_TRUE(writer->Set(u"Mo", 4, one));
    // A second connection, opened while the writer is still alive, must see the old value. The
    // writer is destroyed at the end of this block, and only then do both changes show, together.
    RawDatabase outside(store_.file());
    EXPECT_EQ(outside.Text("SELECT hex(data) FROM registry_value WHERE name = 'talk'"), "00000000");
  }
  RawDatabase outside(store_.file());
  EXPECT_EQ(outside.Text("SELECT hex(data) FROM registry_value WHERE name IN ('talk', 'Mo')"),
            "01000000|01000000");
}

TEST_F(SqliteStoreTest, RemovedKeyMakesSaveWriteNothingAndTheNextStartRecreatesIt) {
  EnsureStoredDefaults(store_);
  {
    RawDatabase raw(store_.file());
    // SQLite enforces foreign keys per connection and by default not at all. Switching them on
    // lets the deletion of the key act on its values too, which the check for no values below
    // depends on.
    ASSERT_EQ(raw.Exec("PRAGMA foreign_keys = ON; DELETE FROM registry_key "
                       "WHERE path = 'Software\\Quillon\\Tockwell'"),
              SQLITE_OK);
  }
  AlarmSettings settings;
  settings.talk = 1;
  // A save does not bring a removed key back; that is left to the next start, which then writes
  // the defaults. Hence talk reads 0 at the end, not the 1 given here.
  SaveSettings(store_, calendar_, settings);
  EXPECT_TRUE(RawDatabase(store_.file()).Values().empty());
  EnsureStoredDefaults(store_);
  EXPECT_EQ(RawDatabase(store_.file()).Values().size(), 14u);
  EXPECT_EQ(Load().talk, 0);
}

// The program must start, load what it can and save again at the next close.
TEST_F(SqliteStoreTest, DamagedFileIsSetAsideAndANewOneStarted) {
  // The length of 16 keeps the zero byte that ends SQLite's signature, which a plain C string
  // would lose. With 84 more bytes the second content is exactly one 100-byte database header: the
  // signature is right, but the fields after it are nonsense.
  const std::pair<const char*, std::string> rows[] = {
      {"not a database", "this is not an SQLite file, just some text\n"},
      {"truncated database", std::string("SQLite format 3\0", 16) + std::string(84, '\x01')},
  };
  for (const auto& [name, content] : rows) {
    SCOPED_TRACE(name);
    // Clears the copy that the previous round set aside, so this round's copy gets the plain
    // ".damaged" name again.
    std::filesystem::remove_all(store_.file().parent_path());
    std::filesystem::create_directories(store_.file().parent_path());
    std::ofstream(store_.file(), std::ios::binary | std::ios::trunc) << content;
    ExpectSetAsideAndStartedAnew(content);
  }
}

// The file's own SQL in place of the clock's tables would run at every read; an endless one
// would hold the clock at its start for ever.
TEST_F(SqliteStoreTest, TablesReplacedBySqlOfTheFilesOwnAreSetAside) {
  // The recursion has no end condition: it yields 1, 2, 3 and so on, and a query that has to
  // exhaust it does not come back.
  constexpr const char* kEndless =
      "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) ";
  // The first view has the table's column names, but x < 0 matches no row, so a read would search
  // on without a result. The second is spelled in capitals because SQLite ignores case in names,
  // so a check for them has to do the same. The third leaves both tables intact and would act only
  // on an update, so reading the values cannot reveal it.
  const std::pair<const char*, std::string> rows[] = {
      {"endless view of values",
       std::string("DROP TABLE registry_value; CREATE VIEW registry_value AS ") + kEndless +
           "SELECT 'Software\\Quillon\\Tockwell' AS key, 'talk' AS name, 4 AS type, "
           "x'01000000' AS data FROM n WHERE x < 0"},
      {"view of keys",
       "DROP TABLE registry_value; DROP TABLE registry_key; "
       "CREATE VIEW REGISTRY_KEY AS SELECT 'Software' AS path"},
      {"endless trigger on a save",
       std::string("CREATE TABLE log (x); CREATE TRIGGER slow AFTER UPDATE ON registry_value "
                   "BEGIN INSERT INTO log ") +
           kEndless + "SELECT x FROM n; END"},
  };
  for (const auto& [name, sql] : rows) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(store_.file().parent_path());
    EnsureStoredDefaults(store_);
    // The temporary connection closes at the end of this statement, before the bytes are read for
    // comparison. SQL that failed here would still be noticed, since a healthy file is not set
    // aside.
    RawDatabase(store_.file()).Exec(sql.c_str());
    ExpectSetAsideAndStartedAnew(Contents(store_.file()));
  }
}

TEST_F(SqliteStoreTest, FileWithoutTablesGetsThem) {
  std::filesystem::create_directories(store_.file().parent_path());
  sqlite3* db = nullptr;
  sqlite3_open(store_.file().c_str(), &db);
  // Makes a valid database that has a table, but none of the clock's. The start has to add its own
  // before the defaults can be read back.
  sqlite3_exec(db, "CREATE TABLE unrelated (x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EnsureStoredDefaults(store_);
  EXPECT_EQ(Load().sound_file, u"rock_classic.mp3");
}

TEST_F(SqliteStoreTest, FolderInPlaceOfTheFileLeavesDefaultsInMemory) {
  std::filesystem::create_directories(store_.file());
  EnsureStoredDefaults(store_);
  AlarmSettings settings = Load();
  // An empty name tells the defaults in memory from stored ones, which would give
  // rock_classic.mp3. The alarm hour is 7 in both.
  EXPECT_EQ(settings.sound_file, u"");
  EXPECT_EQ(calendar_.FieldsOf(settings.alarm_time).hour, 7);
  SaveSettings(store_, calendar_, settings);
  EXPECT_TRUE(std::filesystem::is_directory(store_.file()));
}

// A process killed at any moment of a save leaves a sound file holding one whole record.
TEST_F(SqliteStoreTest, KilledDuringSaveLeavesTheOldOrTheNewRecordWhole) {
  EnsureStoredDefaults(store_);
  // The two records differ in hour, minute, second and sound file, so a mixture of them matches
  // neither. The long name of the first, 411 characters or 824 bytes with the terminator, also
  // makes the stored size change from save to save.
  AlarmSettings first;
  first.alarm_on = 1;
  first.days = {1, 1, 1, 1, 1, 1, 1};
  first.talk = 1;
  first.suptalk = 1;
  first.alarm_time = *calendar_.ToTimePoint({2026, 12, 14, 6, 30, 0});
  first.sound_file = u"/first/" + std::u16string(400, u'1') + u".mp3";
  AlarmSettings second;
  second.alarm_time = *calendar_.ToTimePoint({2026, 12, 14, 21, 5, 9});
  second.sound_file = u"second.wav";
  SaveSettings(store_, calendar_, first);

  // The fixed seed repeats the same delays on each run with the same library. A range from 0 to 6
  // ms lets the kill fall before the first save, inside one or between two.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(0, 6000);
  int kills = 0;
  for (int round = 0; round < 500; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot go on into the rest of the test; the signal
      // ends it. It alternates the records, beginning with the second.
      for (int i = 0;; ++i) {
        SaveSettings(store_, calendar_, i % 2 == 0 ? second : first);
      }
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the file is opened
    // here.
    waitpid(child, &status, 0);
    kills += WIFSIGNALED(status) ? 1 : 0;

    // Acts as the next start after the kill. Had the file been taken for damaged, it would now
    // hold the defaults, with 07:00 and rock_classic.mp3, and the comparison below would fail.
    EnsureStoredDefaults(store_);
    AlarmSettings loaded = Load();
    LocalTimeFields alarm = calendar_.FieldsOf(loaded.alarm_time);
    // The time of day decides which record to expect; the full comparison then catches fields left
    // over from the other one. The instant is levelled first because no date is stored.
    bool is_first = alarm == calendar_.FieldsOf(first.alarm_time);
    const AlarmSettings& expected = is_first ? first : second;
    loaded.alarm_time = expected.alarm_time;
    ASSERT_EQ(loaded, expected) << "round " << round;
    ASSERT_EQ(RawDatabase(store_.file()).Text("PRAGMA integrity_check"), "ok") << "round " << round;
  }
  EXPECT_EQ(kills, 500);
}

TEST_F(SqliteStoreTest, FolderThatOthersCanChangeIsRefusedAndNothingIsWritten) {
  const std::filesystem::path folder = store_.file().parent_path();
  struct Row {
    const char* name;
    mode_t mode;
    bool other_owner;
    const char* reason;
  };
  const Row rows[] = {
      {"writable by the group", 0770, false, "can be changed by other users"},
      {"writable by everyone", 0707, false, "can be changed by other users"},
      {"owned by another user", 0700, true, "belongs to another user"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Unlike the mode given to mkdir, this one is not cut by the umask: under 022, mkdir with 0770
    // would give 0750 and lose the very bit under test.
    ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
    // Any user id but the current one will do, and a group of -1 leaves the group as it is. This
    // row comes last, so a skip without root still leaves the other two tested.
    if (row.other_owner && ::chown(folder.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
      GTEST_SKIP() << "giving a folder away needs root";
    }
    EnsureStoredDefaults(store_);
    EXPECT_FALSE(std::filesystem::exists(store_.file()));
    AlarmSettings settings;
    const StoreOutcome loaded = LoadSettings(store_, calendar_, settings);
    EXPECT_FALSE(loaded.ok);
    // The reason must name the folder as well as the cause, since it is what a user has to go by.
    EXPECT_NE(loaded.reason.find(folder.string()), std::string::npos) << loaded.reason;
    EXPECT_NE(loaded.reason.find(row.reason), std::string::npos) << loaded.reason;
    settings.talk = 1;
    EXPECT_FALSE(SaveSettings(store_, calendar_, settings).ok);
    EXPECT_FALSE(std::filesystem::exists(store_.file()));
  }
}

TEST_F(SqliteStoreTest, LinksInPlaceOfTheFileOrItsJournalAreNeverFollowed) {
  const std::filesystem::path folder = store_.file().parent_path();
  // A valid database outside the settings folder: if the link were followed, SQLite could open it
  // and write to it, and the comparison of its bytes would show that.
  const std::filesystem::path victim = config_.root() / "another-program.db";
  struct Row {
    const char* name;
    const char* suffix;  // of the link beside the settings file
    bool settings_file_exists;
  };
  // SQLite names its rollback journal after the database with "-journal" added. The second row
  // therefore needs a real settings file, made before the link is placed.
  const Row rows[] = {
      {"link in place of the file", "", false},
      {"link in place of the journal", "-journal", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder);
    std::filesystem::remove(victim);
    if (row.settings_file_exists) {
      EnsureStoredDefaults(store_);
    }
    {
      // RawDatabase opens existing files unless told to create. The block closes the connection,
      // so the bytes taken next are final.
      RawDatabase other(victim, SQLITE_OPEN_CREATE);
      ASSERT_EQ(other.Exec("CREATE TABLE theirs (x); INSERT INTO theirs VALUES (1)"), SQLITE_OK);
    }
    const std::string before = Contents(victim);
    std::filesystem::path link = store_.file();
    link += row.suffix;
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(victim, link);

    EnsureStoredDefaults(store_);
    AlarmSettings settings;
    const StoreOutcome loaded = LoadSettings(store_, calendar_, settings);
    settings.talk = 1;
    const StoreOutcome saved = SaveSettings(store_, calendar_, settings);
    EXPECT_EQ(Contents(victim), before);
    // The link itself must also survive: refusing does not mean deleting or replacing it.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.reason.find("is a symbolic link"), std::string::npos) << loaded.reason;
    EXPECT_FALSE(saved.ok);
  }
}

TEST_F(SqliteStoreTest, WithoutHomeTheSettingsGoToTheHomeFolderOfThePasswordDatabase) {
  std::optional<std::string> home;
  // Copied into a string, because the pointer from getenv may not outlive the changes to HOME
  // below.
  if (const char* old = std::getenv("HOME")) {
    home = old;
  }
  ::unsetenv("XDG_CONFIG_HOME");
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // Built before DefaultRegistryPath() is called, as getpwuid returns a record that a later call
  // may overwrite.
  const std::filesystem::path expected =
      std::filesystem::path(user->pw_dir) / ".config" / "tockwell" / "registry.db";
  // Unset, empty and relative values are all unusable as a home. The cast gives the list one
  // element type, which a bare nullptr beside string literals would not.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(value ? value : "unset");
    if (value) {
      ::setenv("HOME", value, 1);
    } else {
      ::unsetenv("HOME");
    }
    EXPECT_EQ(DefaultRegistryPath(), expected);
  }
  if (home) {
    ::setenv("HOME", home->c_str(), 1);
  }
}

// Another process holds the file past the busy timeout: the store says so, and says why.
TEST_F(SqliteStoreTest, BusyFileFailsLoadAndSaveWithTheReason) {
  EnsureStoredDefaults(store_);
  RawDatabase holder(store_.file());
  // An exclusive transaction keeps readers out as well as writers, so the load fails too, not just
  // the save.
  ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
  AlarmSettings settings;
  const StoreOutcome loaded = LoadSettings(store_, calendar_, settings);
  EXPECT_FALSE(loaded.ok);
  EXPECT_NE(loaded.reason.find("database is locked"), std::string::npos) << loaded.reason;
  const StoreOutcome saved = SaveSettings(store_, calendar_, settings);
  EXPECT_FALSE(saved.ok);
  EXPECT_NE(saved.reason.find("database is locked"), std::string::npos) << saved.reason;
  ASSERT_EQ(holder.Exec("COMMIT"), SQLITE_OK);
  // Once the lock is released the same store object works again: a busy file leaves no lasting
  // failure in it.
  EXPECT_TRUE(SaveSettings(store_, calendar_, settings).ok);
  EXPECT_TRUE(LoadSettings(store_, calendar_, settings).ok);
}

// Each damage keeps a copy of its own: an earlier one may hold the settings the user wants back.
TEST_F(SqliteStoreTest, EachDamagedFileIsKeptBesideTheEarlierOnesNeverOverThem) {
  const std::pair<const char*, const char*> damages[] = {
      {"the first damage\n", ".damaged"},
      {"the second damage\n", ".damaged.2"},
      {"the third damage\n", ".damaged.3"},
  };
  const auto copy = [&](const char* suffix) {
    std::filesystem::path aside = store_.file();
    aside += suffix;
    return aside;
  };
  std::filesystem::create_directories(store_.file().parent_path());
  // The folder is not cleared between rounds, so the copies gather. Each round overwrites the new
  // database that the previous one started; in the third, the copies of rounds one and two are
  // compared again along with its own.
  for (std::size_t round = 0; round < std::size(damages); ++round) {
    SCOPED_TRACE(damages[round].first);
    std::ofstream(store_.file(), std::ios::binary | std::ios::trunc) << damages[round].first;
    ASSERT_TRUE(EnsureStoredDefaults(store_).ok);
    EXPECT_EQ(UnseenSettingsDamage(store_), FromUtf8(copy(damages[round].second).string()));
    for (std::size_t earlier = 0; earlier <= round; ++earlier) {
      EXPECT_EQ(Contents(copy(damages[earlier].second)), damages[earlier].first);
    }
    // One damage makes one copy, so three rounds must not reach a fourth name.
    EXPECT_FALSE(std::filesystem::exists(copy(".damaged.4")));
    EXPECT_EQ(Load().sound_file, u"rock_classic.mp3");
  }
  EXPECT_TRUE(MarkSettingsDamageSeen(store_));
  EXPECT_EQ(UnseenSettingsDamage(store_), u"");
}

// A folder that its user may not write: the damaged file cannot leave it, and stays as it was.
TEST_F(SqliteStoreTest, DamagedFileThatCannotBeMovedIsNotReportedAsKept) {
  if (!testing::CanConfine()) {
    GTEST_SKIP() << "a folder its own user may not write needs a user other than root";
  }
  const std::filesystem::path folder = store_.file().parent_path();
  std::filesystem::create_directories(folder);
  std::ofstream(store_.file(), std::ios::binary) << "this is not an SQLite file\n";
  // With the root, the folder and the file all owned by nobody, ownership is no obstacle, and the
  // missing write permission is the one thing that stops the move.
  for (const std::filesystem::path& path : {config_.root(), folder, store_.file()}) {
    ASSERT_EQ(::chown(path.c_str(), testing::kNobody, testing::kNobodyGroup), 0);
  }
  // Renaming a file needs write permission on its folder, not on the file; 0500 still lets the
  // owner list the folder and read the file.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);

  testing::Confinement as_its_user;
  as_its_user.as_nobody = true;
  testing::RunConfined(as_its_user, [&] {
    ::testing::internal::CaptureStderr();
    const StoreOutcome defaults = EnsureStoredDefaults(store_);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("kept it as"), std::string::npos) << said;
    EXPECT_NE(said.find("could not be moved"), std::string::npos) << said;
    EXPECT_FALSE(defaults.ok);
    EXPECT_NE(defaults.reason.find("file is not a database"), std::string::npos) << defaults.reason;
    EXPECT_EQ(Contents(store_.file()), "this is not an SQLite file\n");
    // No new file could be started, so there is no record of a copy, and the user must not be told
    // of one.
    EXPECT_EQ(UnseenSettingsDamage(store_), u"");
    AlarmSettings settings;
    EXPECT_FALSE(LoadSettings(store_, calendar_, settings).ok);
  });
  ::chmod(folder.c_str(), 0700);
}

}  // namespace
}  // namespace tockwell
