#include "platform/store/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "core/text.h"
#include "core/text_format.h"
#include "core/translation.h"
#include "platform/xdg/user_config_folder.h"

namespace tockwell {

namespace {

constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS registry_key (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS registry_value (
  key  TEXT NOT NULL COLLATE NOCASE REFERENCES registry_key(path) ON DELETE CASCADE,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (key, name)) WITHOUT ROWID;
)sql";

struct DatabaseCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// sqlite3_open_v2 may allocate a handle even when it fails; it is owned either way.
Database OpenDatabase(const std::filesystem::path& file, int flags, int& status) {
  sqlite3* raw = nullptr;
  // A link in place of the file would make the clock write its tables into whatever it names.
  status = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  Database db(raw);
  if (status != SQLITE_OK) {
    return nullptr;
  }
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  sqlite3_extended_result_codes(db.get(), 0);
  return db;
}

Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  return Statement(raw);
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

int Execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The stored spelling of an existing key path, or nothing.
std::optional<std::string> StoredKeyPath(sqlite3* db, const std::string& path) {
  Statement select = Prepare(db, "SELECT path FROM registry_key WHERE path = ?1");
  if (!select || !BindText(select.get(), 1, path) || sqlite3_step(select.get()) != SQLITE_ROW) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0)));
}

std::string Reason(const std::filesystem::path& file, const char* what) {
  // TRANSLATORS: %1$s is the file's path, %2$s the database's own words (in English).
  return FormatUtf8(Tr(u"the settings file %1$s: %2$s"), {file.string(), std::string(what)});
}

std::string FolderReason(const std::filesystem::path& folder, int error_number) {
  // TRANSLATORS: %1$s is the folder's path, %2$s the system's words for the error.
  return FormatUtf8(Tr(u"the settings folder %1$s: %2$s"),
                    {folder.string(), std::string(std::strerror(error_number))});
}

bool IsBusy(int status) {
  return status == SQLITE_BUSY || status == SQLITE_LOCKED;
}

void Fail(SqliteStore::Failure& failure, std::string reason, int status) {
  failure.reason = std::move(reason);
  failure.busy = IsBusy(status);
}

class SqliteKey final : public StoreKey {
 public:
  // A key that a Create made reports a commit that fails to `create_failure` too: the key it
  // made is then missing for that reason.
  SqliteKey(Database db, std::string path, bool writable, const std::filesystem::path& file,
            SqliteStore::Failure& failure, std::string* create_failure = nullptr)
      : db_(std::move(db)),
        path_(std::move(path)),
        writable_(writable),
        file_(file),
        failure_(failure),
        create_failure_(create_failure) {}

  ~SqliteKey() override { Commit(); }

  bool Commit() override {
    if (committed_) {
      return true;
    }
    committed_ = true;
    if (const int status = Execute(db_.get(), "COMMIT"); status != SQLITE_OK) {
      // A write that failed for want of room rolled the transaction back: its reason is the one.
      if (!write_failed_) {
        Fail(failure_, Reason(file_, sqlite3_errmsg(db_.get())), status);
      }
      if (create_failure_ != nullptr) {
        *create_failure_ = failure_.reason;
      }
      Execute(db_.get(), "ROLLBACK");
      return false;
    }
    return true;
  }

  QueryResult Query(std::u16string_view name, std::span<std::byte> buffer) override {
    std::optional<std::string> name_utf8 = ToUtf8(name);
    Statement select =
        Prepare(db_.get(), "SELECT type, data FROM registry_value WHERE key = ?1 AND name = ?2");
    if (!name_utf8 || !select || !BindText(select.get(), 1, path_) ||
        !BindText(select.get(), 2, *name_utf8)) {
      return {};
    }
    int step = sqlite3_step(select.get());
    if (step == SQLITE_DONE) {
      return {QueryStatus::NotFound, 0, 0};
    }
    if (step != SQLITE_ROW) {
      return {};
    }
    QueryResult result;
    result.type = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 0));
    const void* data = sqlite3_column_blob(select.get(), 1);
    result.size = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 1));
    if (result.size > buffer.size()) {
      result.status = QueryStatus::MoreData;
      return result;
    }
    if (result.size > 0) {
      std::memcpy(buffer.data(), data, result.size);
    }
    result.status = QueryStatus::Ok;
    return result;
  }

  bool Set(std::u16string_view name, std::uint32_t type, std::span<const std::byte> data) override {
    if (!writable_) {
      return false;
    }
    std::optional<std::string> name_utf8 = ToUtf8(name);
    Statement upsert = Prepare(db_.get(),
                               "INSERT INTO registry_value (key, name, type, data) "
                               "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key, name) "
                               "DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!name_utf8 || !upsert || !BindText(upsert.get(), 1, path_) ||
        !BindText(upsert.get(), 2, *name_utf8)) {
      return false;
    }
    // A zero-length blob must still be a blob, not NULL.
    static constexpr std::byte kNothing{0};
    const void* bytes = data.empty() ? &kNothing : static_cast<const void*>(data.data());
    if (sqlite3_bind_int64(upsert.get(), 3, type) != SQLITE_OK ||
        sqlite3_bind_blob(upsert.get(), 4, bytes, static_cast<int>(data.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK ||
        sqlite3_step(upsert.get()) != SQLITE_DONE) {
      Fail(failure_, Reason(file_, sqlite3_errmsg(db_.get())), sqlite3_errcode(db_.get()));
      write_failed_ = true;
      return false;
    }
    return true;
  }

 private:
  Database db_;
  std::string path_;
  bool writable_;
  bool committed_ = false;
  bool write_failed_ = false;
  std::filesystem::path file_;
  SqliteStore::Failure& failure_;
  std::string* create_failure_;
};

// Creates each missing folder of the chain private to the user.
bool MakePrivateDirectories(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) {
    return true;
  }
  if (folder.has_parent_path() && folder.parent_path() != folder &&
      !MakePrivateDirectories(folder.parent_path())) {
    return false;
  }
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The folder is checked as a careful tool checks its own: another user who can write into it
// could swap the file for one of theirs, or for a link into anyone's files. Empty when it is
// fine or does not exist yet.
std::string FolderProblem(const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    return errno == ENOENT ? std::string() : FolderReason(folder, errno);
  }
  if (!S_ISDIR(info.st_mode)) {
    return FormatUtf8(Tr(u"the settings folder %s is not a folder"), {folder.string()});
  }
  if (info.st_uid != ::geteuid()) {
    return FormatUtf8(Tr(u"the settings folder %s belongs to another user"), {folder.string()});
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return FormatUtf8(
        Tr(u"the settings folder %s can be changed by other users; make it private (chmod 700)"),
        {folder.string()});
  }
  return {};
}

// The file and its journals must be plain files: SQLite would follow a link at each of them.
std::string FileProblem(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-journal", "-wal"}) {
    std::filesystem::path path = file;
    path += suffix;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) {
        continue;
      }
      return Reason(path, std::strerror(errno));
    }
    if (S_ISLNK(info.st_mode)) {
      return FormatUtf8(Tr(u"the settings file %s is a symbolic link"), {path.string()});
    }
    if (!S_ISREG(info.st_mode)) {
      return FormatUtf8(Tr(u"the settings file %s is not a regular file"), {path.string()});
    }
  }
  return {};
}

// SQLite opens a file it may not write for reading only, and says so only at the first write;
// its journal needs the folder. Empty when both can be written.
std::string WriteProblem(sqlite3* db, const std::filesystem::path& file) {
  const std::filesystem::path folder = file.parent_path();
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return FolderReason(folder, errno);
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    const bool refused = ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0;
    return Reason(file, refused ? std::strerror(errno) : sqlite3_errstr(SQLITE_READONLY));
  }
  return {};
}

// The file is made before SQLite sees it, so it never exists with wider permissions.
std::string MakePrivateFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return Reason(file, std::strerror(errno));
  }
  ::close(fd);
  return {};
}

bool IsDamage(int status) {
  return status == SQLITE_NOTADB || status == SQLITE_CORRUPT;
}

// Runs a check whose first row is "ok" when the file passes it; a failed check sets the status
// to SQLITE_CORRUPT, which sets the file aside.
bool PassesCheck(sqlite3* db, const char* sql, int& status) {
  Statement check = Prepare(db, sql);
  if (!check) {
    status = sqlite3_errcode(db);
    return false;
  }
  status = sqlite3_step(check.get());
  if (status != SQLITE_ROW) {
    return false;
  }
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
  if (verdict == nullptr || std::strcmp(verdict, "ok") != 0) {
    status = SQLITE_CORRUPT;
    return false;
  }
  return true;
}

// The clock's two names must be the plain tables it made: a view, a virtual table or a trigger
// in their place runs the file's own SQL at every read and save, and a recursive one never ends.
// Any other object in the file is left alone.
constexpr const char* kPlainTablesCheck =
    "SELECT CASE count(*) WHEN 0 THEN 'ok' ELSE 'replaced' END FROM sqlite_master WHERE "
    "(lower(name) IN ('registry_key', 'registry_value') AND "
    " (type <> 'table' OR sql LIKE 'CREATE VIRTUAL%')) OR "
    "(type = 'trigger' AND lower(tbl_name) IN ('registry_key', 'registry_value'))";

bool IsReadable(sqlite3* db, int& status) {
  return PassesCheck(db, "PRAGMA quick_check", status) &&
         PassesCheck(db, kPlainTablesCheck, status);
}

// Opens the file for writing, creating it and its tables as needed, and begins the transaction.
Database OpenForCreate(const std::filesystem::path& file, int& status, std::string& reason) {
  status = SQLITE_CANTOPEN;
  if (!MakePrivateDirectories(file.parent_path())) {
    reason = FolderReason(file.parent_path(), errno);
    return nullptr;
  }
  reason = FolderProblem(file.parent_path());
  if (reason.empty()) {
    reason = FileProblem(file);
  }
  if (reason.empty()) {
    reason = MakePrivateFile(file);
  }
  if (!reason.empty()) {
    return nullptr;
  }
  Database db = OpenDatabase(file, SQLITE_OPEN_READWRITE, status);
  if (!db) {
    reason = Reason(file, sqlite3_errstr(status));
    return nullptr;
  }
  if (!IsReadable(db.get(), status)) {
    reason = Reason(file, sqlite3_errstr(status));
    return nullptr;
  }
  reason = WriteProblem(db.get(), file);
  if (!reason.empty()) {
    status = SQLITE_READONLY;
    return nullptr;
  }
  status = Execute(db.get(), "PRAGMA foreign_keys = ON; BEGIN IMMEDIATE");
  if (status != SQLITE_OK) {
    reason = Reason(file, sqlite3_errmsg(db.get()));
    return nullptr;
  }
  status = Execute(db.get(), kSchema);
  if (status != SQLITE_OK) {
    reason = Reason(file, sqlite3_errmsg(db.get()));
    Execute(db.get(), "ROLLBACK");
    return nullptr;
  }
  return db;
}

constexpr int kMostDamagedCopies = 1000;

// A rename that fails with EEXIST where the new name is taken. A file system without such a
// rename gets a second name (a link, which is refused the same way) and loses the first.
bool MoveUnlessTaken(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL) {
    return false;
  }
  if (::link(from.c_str(), to.c_str()) != 0) {
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

// Moves the damaged file to the first of registry.db.damaged, .damaged.2, .damaged.3 ... that does
// not exist: an earlier copy may hold settings that the user still wants back. Where it went, or
// nothing when it could not be moved.
std::optional<std::filesystem::path> SetAsideDamagedFile(const std::filesystem::path& file) {
  std::filesystem::path aside;
  int error_number = 0;
  for (int copy = 1; copy <= kMostDamagedCopies; ++copy) {
    aside = file;
    aside += copy == 1 ? std::string(".damaged") : ".damaged." + std::to_string(copy);
    // Refused, not replaced, when the name is taken, even by one made a moment ago.
    if (MoveUnlessTaken(file, aside)) {
      error_number = 0;
      break;
    }
    error_number = errno;
    if (error_number != EEXIST) {
      break;
    }
  }
  if (error_number != 0) {
    std::cerr << "tockwell: the settings file " << file.string()
              << " is not a readable database, and it could not be moved to " << aside.string()
              << ": " << std::strerror(error_number) << "\n";
    return std::nullopt;
  }
  std::error_code error;
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    std::filesystem::path companion = file;
    companion += suffix;
    std::filesystem::remove(companion, error);
  }
  std::cerr << "tockwell: the settings file " << file.string()
            << " was not a readable database; kept it as " << aside.string()
            << " and started a new one\n";
  return aside;
}

std::string NoHomeReason() {
  return TrUtf8(u"the clock cannot find your home folder for its settings");
}

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file) : file_(std::move(file)) {}

std::unique_ptr<StoreKey> SqliteStore::Open(std::u16string_view path, StoreMode mode) {
  std::optional<std::string> path_utf8 = ToUtf8(path);
  if (!path_utf8) {
    return nullptr;
  }
  failure_ = {};
  if (file_.empty()) {
    failure_.reason = NoHomeReason();
    return nullptr;
  }
  failure_.reason = FolderProblem(file_.parent_path());
  if (failure_.reason.empty()) {
    failure_.reason = FileProblem(file_);
  }
  if (!failure_.reason.empty()) {
    return nullptr;
  }
  bool writable = mode == StoreMode::Write;
  struct stat info {};
  if (::lstat(file_.c_str(), &info) != 0 && errno == ENOENT) {
    // Nothing stored yet: for reading no key, and no failure; a save would be lost.
    if (writable) {
      failure_.reason =
          !create_failure_.empty()
              ? create_failure_
              : FormatUtf8(Tr(u"the settings file %s does not exist"), {file_.string()});
    }
    return nullptr;
  }
  int status = SQLITE_OK;
  Database db =
      OpenDatabase(file_, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, status);
  if (!db) {
    Fail(failure_, Reason(file_, sqlite3_errstr(status)), status);
    return nullptr;
  }
  if (writable) {
    if (std::string problem = WriteProblem(db.get(), file_); !problem.empty()) {
      failure_.reason = std::move(problem);
      return nullptr;
    }
  }
  // The read transaction keeps one consistent view while another instance saves.
  status = Execute(db.get(), writable ? "PRAGMA foreign_keys = ON; BEGIN IMMEDIATE" : "BEGIN");
  if (status != SQLITE_OK) {
    Fail(failure_, Reason(file_, sqlite3_errmsg(db.get())), status);
    return nullptr;
  }
  // A file cut or damaged behind its first pages can still show the key while its values are
  // lost, and a save into it corrupts it further. Refused here, it reaches Create at the next
  // start, which sets it aside.
  if (!IsReadable(db.get(), status)) {
    Fail(failure_, Reason(file_, sqlite3_errstr(status)), status);
    Execute(db.get(), "ROLLBACK");
    return nullptr;
  }
  std::optional<std::string> stored_path = StoredKeyPath(db.get(), *path_utf8);
  if (!stored_path) {
    if (writable) {
      failure_.reason =
          !create_failure_.empty()
              ? create_failure_
              : FormatUtf8(Tr(u"the settings file %s holds no settings"), {file_.string()});
    }
    Execute(db.get(), "ROLLBACK");
    return nullptr;
  }
  return std::make_unique<SqliteKey>(std::move(db), std::move(*stored_path), writable, file_,
                                     failure_);
}

std::unique_ptr<StoreKey> SqliteStore::Create(std::u16string_view path) {
  std::optional<std::string> path_utf8 = ToUtf8(path);
  if (!path_utf8 || path_utf8->empty()) {
    return nullptr;
  }
  failure_ = {};
  damaged_kept_as_.clear();
  std::unique_ptr<StoreKey> key = CreateKey(*path_utf8);
  create_failure_ = key ? std::string() : failure_.reason;
  return key;
}

std::unique_ptr<StoreKey> SqliteStore::CreateKey(const std::string& path) {
  if (file_.empty()) {
    failure_.reason = NoHomeReason();
    return nullptr;
  }
  int status = SQLITE_OK;
  std::string reason;
  Database db = OpenForCreate(file_, status, reason);
  if (!db && IsDamage(status)) {
    if (const std::optional<std::filesystem::path> aside = SetAsideDamagedFile(file_)) {
      damaged_kept_as_ = aside->string();
      db = OpenForCreate(file_, status, reason);
    }
  }
  if (!db) {
    Fail(failure_, reason, status);
    return nullptr;
  }
  Statement insert = Prepare(db.get(), "INSERT OR IGNORE INTO registry_key (path) VALUES (?1)");
  if (!insert) {
    Fail(failure_, Reason(file_, sqlite3_errmsg(db.get())), sqlite3_errcode(db.get()));
    Execute(db.get(), "ROLLBACK");
    return nullptr;
  }
  // "A\B\C" also makes "A" and "A\B", as the registry does.
  for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
    std::string prefix = path.substr(0, end);
    sqlite3_reset(insert.get());
    if (!BindText(insert.get(), 1, prefix) || sqlite3_step(insert.get()) != SQLITE_DONE) {
      Fail(failure_, Reason(file_, sqlite3_errmsg(db.get())), sqlite3_errcode(db.get()));
      Execute(db.get(), "ROLLBACK");
      return nullptr;
    }
    if (end == std::string::npos) {
      break;
    }
  }
  std::optional<std::string> stored_path = StoredKeyPath(db.get(), path);
  if (!stored_path) {
    Execute(db.get(), "ROLLBACK");
    return nullptr;
  }
  return std::make_unique<SqliteKey>(std::move(db), std::move(*stored_path), true, file_, failure_,
                                     &create_failure_);
}

std::filesystem::path DefaultRegistryPath() {
  const std::filesystem::path config = UserConfigFolder();
  if (config.empty()) {
    return {};
  }
  return config / "tockwell" / "registry.db";
}

}  // namespace tockwell
