#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace tockwell::testing {

// Reads the file back with plain SQL, as an outside tool would. A file it cannot open or a
// statement it cannot prepare fails the test instead of reading as empty.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& file, int create = 0) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | create, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
  }
  ~RawDatabase() { sqlite3_close_v2(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  // Rows of (name, type, data size) in the settings key, ordered by name.
  std::vector<std::tuple<std::string, int, int>> Values() {
    std::vector<std::tuple<std::string, int, int>> rows;
    sqlite3_stmt* statement = Prepare(
        "SELECT name, type, length(data) FROM registry_value "
        "WHERE key = 'Software\\Quillon\\Tockwell' ORDER BY name COLLATE BINARY");
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                        sqlite3_column_int(statement, 1), sqlite3_column_int(statement, 2));
    }
    sqlite3_finalize(statement);
    return rows;
  }

  std::string Text(const char* sql) {
    std::string result;
    sqlite3_stmt* statement = Prepare(sql);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      result += (result.empty() ? "" : "|") + std::string(text ? text : "NULL");
    }
    sqlite3_finalize(statement);
    return result;
  }

  int Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot prepare " << sql << ": " << sqlite3_errmsg(db_);
    }
    return statement;
  }

  sqlite3* db_ = nullptr;
};

}  // namespace tockwell::testing
