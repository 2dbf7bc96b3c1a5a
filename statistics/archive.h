// KELDROVA's archive: an SQLite file that keeps every call any run has seen,
// once, with its raw lines, and the figures of each day for the trends. This
// file opens it, checks that it is an archive this program can use, and
// gives the run one write transaction; every statement binds its values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quorin {

// The schema's number (PRAGMA user_version) and the file's mark
// (PRAGMA application_id, "KELD").
constexpr int kArchiveSchemaVersion = 1;
constexpr int32_t kArchiveApplicationId = 0x4B454C44;
// How long a run waits for another run that holds the archive.
constexpr int kArchiveWaitMilliseconds = 20000;

struct Archive {
  sqlite3* db = nullptr;
  std::string name;  // as typed, for messages
  int64_t run = 0;   // this run's row in the runs table
  bool created = false;
  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive();
};

// A prepared statement of the archive, kept for the run and reused.
struct Statement {
  Archive* archive = nullptr;
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();
};

// Opens the archive (created when missing or empty), checks it and takes its
// write lock for the run (BEGIN IMMEDIATE, waiting up to
// kArchiveWaitMilliseconds for another run). A file that is not an archive,
// an archive of a newer schema or one held by another run is a stop that
// changes nothing; a new archive gets its tables in the same transaction.
void OpenArchive(Archive& archive, std::string_view name);
// Makes the run's changes durable; the archive stays open for reading.
void CommitArchive(Archive& archive);

void Prepare(Archive& archive, Statement& statement, const char* sql);
// Runs the statement one step: true with a row to read, false when done.
bool Step(Statement& statement);
// Runs a statement that gives no rows, then resets it.
void Execute(Statement& statement);
void Reset(Statement& statement);
void BindInt(Statement& statement, int index, int64_t value);
void BindText(Statement& statement, int index, std::string_view text);
void BindNull(Statement& statement, int index);
int64_t ColumnInt(Statement& statement, int column);
bool ColumnIsNull(Statement& statement, int column);
// A view of the column's bytes, valid until the next step or reset.
std::string_view ColumnText(Statement& statement, int column);
// A statement without values, run once (the schema).
void ExecuteScript(Archive& archive, const char* sql);

// The stop for a failed archive operation: the system's error number as
// exit code where there is one, else 1.
[[noreturn]] void ArchiveErrorStop(Archive& archive, std::string_view doing);

}  // namespace quorin
