/*
 * Keeps the caller archive in an SQLite file and wraps the SQLite calls used on it. OpenArchive
 * checks the file, takes the write lock, creates the tables where there are none and adds the
 * run's row; that transaction stays open until CommitArchive, so everything written between the
 * two is kept or lost as a whole. Statements go through Prepare, the Bind functions, Step or
 * Execute, then Reset before they are used again. A failure SQLite reports while opening,
 * preparing, stepping or running a script goes to ArchiveErrorStop, which picks the message from
 * the connection's last error.
 */
#include "archive.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "calendar.h"
#include "format.h"
#include "frame.h"
#include "system.h"

namespace quorin {

namespace {

// The tables, with a comment on every column: `sqlite3 FILE .schema` shows
// them as written here.
constexpr const char* kSchema = R"(
CREATE TABLE runs (              -- one row for every run that read a caller log
  id INTEGER PRIMARY KEY,
  started TEXT NOT NULL,         -- yyyy-mm-dd hh:mm:ss, the run's local time
  log TEXT NOT NULL,             -- the caller log read
  lines INTEGER NOT NULL DEFAULT 0,          -- its lines
  calls_added INTEGER NOT NULL DEFAULT 0,    -- calls new to the archive
  calls_changed INTEGER NOT NULL DEFAULT 0   -- archived calls that got lines
);
CREATE TABLE calls (             -- every call once: its logon line and the lines up to the next
  id INTEGER PRIMARY KEY,        -- in the order the calls were first archived
  date TEXT,                     -- logon date yyyy-mm-dd; NULL when it does not read
  time TEXT NOT NULL,            -- logon time hh:mm:ss
  caller TEXT NOT NULL,          -- the logon line before its date: name and town
  speed INTEGER NOT NULL,        -- connection speed of the logon line; 0 when none reads
  logon TEXT NOT NULL,           -- the logon line
  occurrence INTEGER NOT NULL,   -- 0; 1, 2 ... for further identical logon lines of a log
  lines TEXT NOT NULL,           -- the call's lines as CALLERS held them, each ended by CR LF
  line_count INTEGER NOT NULL,
  remark_count INTEGER NOT NULL, -- remark lines among them
  first_run INTEGER NOT NULL REFERENCES runs(id),    -- the run that archived it
  changed_run INTEGER NOT NULL REFERENCES runs(id),  -- the run that last added lines
  seen_run INTEGER NOT NULL,     -- bookkeeping: the last run that compared it
  segment INTEGER NOT NULL       -- bookkeeping: the group of calls it was compared in
);
-- Newest first, for the reports; a call is looked up by its stamp too.
CREATE INDEX calls_by_date ON calls(date DESC, time DESC, id);
CREATE TABLE days (              -- the figures of the calls that logged on each day
  date TEXT PRIMARY KEY,         -- yyyy-mm-dd
  calls INTEGER NOT NULL,        -- logons
  new_callers INTEGER NOT NULL,
  call_seconds INTEGER NOT NULL, -- time online of the calls that logged off
  downloads INTEGER NOT NULL,
  uploads INTEGER NOT NULL,
  messages INTEGER NOT NULL      -- messages left
) WITHOUT ROWID;
CREATE TABLE day_speeds (        -- logons of each day by speed class
  date TEXT NOT NULL,
  speed_class TEXT NOT NULL,     -- as the report names it: '2400 BPS'
  calls INTEGER NOT NULL,
  PRIMARY KEY (date, speed_class)
) WITHOUT ROWID;
CREATE TABLE day_protocols (     -- downloads of each day by protocol
  date TEXT NOT NULL,
  protocol TEXT NOT NULL,        -- as the report names it: 'Zmodem'
  downloads INTEGER NOT NULL,
  PRIMARY KEY (date, protocol)
) WITHOUT ROWID;
CREATE TABLE segments (          -- bookkeeping: groups of calls archived as they stand
  hash INTEGER PRIMARY KEY
);
)";

std::string QuotedName(std::string_view name) {
  return "\"" + platform::ArgumentToCp437(name) + "\"";
}

[[noreturn]] void Refuse(const Archive& archive, std::string_view why) {
  FatalStop({"", "I can't use archive " + QuotedName(archive.name) + "!  " + std::string(why)});
}

constexpr int kRetryMilliseconds = 50;

// The first bytes of every SQLite file.
constexpr char kSqliteHeader[] = "SQLite format 3";

// True when the file is missing or empty; false when it starts as a SQLite
// file; anything else is not an archive.
bool NewFile(const Archive& archive, const std::string& path) {
  // Looks at the bytes before SQLite gets the file, so a file of another kind is refused before
  // SQLite opens it for writing.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return true;
    IoErrorStop("opening", archive.name, errno);
  }
  // The size counts the string's closing NUL, which belongs to the signature: 15 characters and
  // the NUL make 16 bytes. A file of 1 to 15 bytes is therefore refused, while one of 0 bytes
  // counts as new.
  char header[sizeof kSqliteHeader] = {};
  size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got == 0) return true;
  if (got < sizeof header || std::memcmp(header, kSqliteHeader, sizeof header) != 0) {
    Refuse(archive, "It is not a KELDROVA archive.");
  }
  return false;
}

int64_t PragmaValue(Archive& archive, const char* sql) {
  Statement statement;
  Prepare(archive, statement, sql);
  // A query that gives no row counts as 0.
  int64_t value = Step(statement) ? ColumnInt(statement, 0) : 0;
  return value;
}

// An existing file must be an archive of this schema or an older one, with
// the tables it names.
void CheckArchive(Archive& archive) {
  // Both marks are 0 in a database where nobody has set them, so they alone don't prove it empty;
  // the count of schema entries must be 0 too. A database with tables but no marks is thus never
  // filled with ours: it goes on to the comparison of the application id.
  int64_t mark = PragmaValue(archive, "PRAGMA application_id");
  int64_t version = PragmaValue(archive, "PRAGMA user_version");
  int64_t tables = PragmaValue(archive, "SELECT count(*) FROM sqlite_master");
  // Set anew at each call, because OpenArchive checks again under the lock and acts on that second
  // answer.
  archive.created = mark == 0 && version == 0 && tables == 0;
  if (archive.created) return;  // an empty database: made an archive now
  if (mark != kArchiveApplicationId) Refuse(archive, "It is not a KELDROVA archive.");
  if (version > kArchiveSchemaVersion) {
    Refuse(archive, "It was made by a newer KELDROVA (archive version " + std::to_string(version) +
                        ", this one knows " + std::to_string(kArchiveSchemaVersion) + ").");
  }
}

std::string RunStart() {
  // The fraction of a second is cut off. 45296 gives 45296 / 3600 = 12, 754 % 60 = 34 and 45296 %
  // 60 = 56, so 12:34:56; with fixed widths and the year first, the texts sort in order of time.
  int seconds = static_cast<int>(TimeOfDay());
  return std::string(FormatDate("yyyy-mm-dd", TodayNumber())) + " " +
         std::string(TwoDigits(static_cast<unsigned>(seconds / 3600))) + ":" +
         std::string(TwoDigits(static_cast<unsigned>(seconds / 60 % 60))) + ":" +
         std::string(TwoDigits(static_cast<unsigned>(seconds % 60)));
}

}  // namespace

Archive::~Archive() {
  // Closing with a transaction still open rolls it back, so a run that never reached CommitArchive
  // leaves no calls behind. The v2 form puts the closing off while statements remain, so a
  // Statement may be destroyed after its Archive.
  if (db != nullptr) sqlite3_close_v2(db);
}

Statement::~Statement() {
  if (stmt != nullptr) sqlite3_finalize(stmt);
}

void ArchiveErrorStop(Archive& archive, std::string_view doing) {
  // The handle is null when SQLite had no memory to make one, hence the test before each use and
  // the "out of memory" text at the end.
  int error = archive.db != nullptr ? sqlite3_system_errno(archive.db) : 0;
  int code = archive.db != nullptr ? sqlite3_errcode(archive.db) : SQLITE_ERROR;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
    Refuse(archive, "Another run of KELDROVA is using it; try it again later.");
  }
  if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
    Refuse(archive, "It is damaged or not a KELDROVA archive (" +
                        std::string(sqlite3_errmsg(archive.db)) + ").");
  }
  // The system's error number is that of the last failed file operation and may be older than this
  // failure, so it is used only with codes that concern the file. A full database without such a
  // number falls through to SQLite's own text.
  if (error > 0 && (code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN ||
                    code == SQLITE_READONLY || code == SQLITE_PERM)) {
    IoErrorStop(doing, archive.name, error);
  }
  std::string message = "Error ";
  message += doing;
  message += " archive " + QuotedName(archive.name) + ": ";
  message += archive.db != nullptr ? sqlite3_errmsg(archive.db) : "out of memory";
  FatalStop({"", message});
}

void Prepare(Archive& archive, Statement& statement, const char* sql) {
  // Step has only the Statement at hand and finds the archive for its error stop through this
  // pointer, so the Archive must stay where it is while the statement is in use. Only the first
  // SQL statement of the text is compiled; several at once need ExecuteScript.
  statement.archive = &archive;
  if (sqlite3_prepare_v3(archive.db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.stmt,
                         nullptr) != SQLITE_OK) {
    ArchiveErrorStop(archive, "reading");
  }
}

bool Step(Statement& statement) {
  // True means a row is ready for the Column functions, false that the statement has finished; a
  // failure doesn't return, so callers need no error check.
  int result = sqlite3_step(statement.stmt);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  ArchiveErrorStop(*statement.archive, "writing");
}

void Execute(Statement& statement) {
  // Rows, if there are any, are passed over: the statement only has to run to its end.
  while (Step(statement)) {
  }
  Reset(statement);
}

void Reset(Statement& statement) {
  sqlite3_reset(statement.stmt);
  // A reset alone keeps the bound values. Clearing them makes a parameter forgotten in the next
  // round NULL instead of the value of the row before.
  sqlite3_clear_bindings(statement.stmt);
}

void BindInt(Statement& statement, int index, int64_t value) {
  // Parameters count from 1, whereas the columns read by ColumnInt and ColumnText count from 0.
  sqlite3_bind_int64(statement.stmt, index, value);
}

void BindText(Statement& statement, int index, std::string_view text) {
  // The bytes are code page 437, stored as they are.
  sqlite3_bind_text64(statement.stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                      SQLITE_UTF8);
}

void BindNull(Statement& statement, int index) {
  sqlite3_bind_null(statement.stmt, index);
}

int64_t ColumnInt(Statement& statement, int column) {
  return sqlite3_column_int64(statement.stmt, column);
}

bool ColumnIsNull(Statement& statement, int column) {
  return sqlite3_column_type(statement.stmt, column) == SQLITE_NULL;
}

std::string_view ColumnText(Statement& statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement.stmt, column);
  // Asked after the text, since fetching the text may convert the value and change its length. The
  // view points into SQLite's memory and holds only until the statement is stepped, reset or
  // finalized; copy what must last longer. NULL and an empty text both give an empty view, and
  // ColumnIsNull tells them apart.
  int size = sqlite3_column_bytes(statement.stmt, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(size)};
}

void ExecuteScript(Archive& archive, const char* sql) {
  if (sqlite3_exec(archive.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ArchiveErrorStop(archive, "writing");
  }
}

void OpenArchive(Archive& archive, std::string_view name) {
  archive.name = name;
  std::string path = platform::HostPath(name);
  const bool fresh = NewFile(archive, path);
  if (sqlite3_open_v2(path.c_str(), &archive.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    ArchiveErrorStop(archive, "opening");
  }
  // Keeps to the primary result codes that the comparisons here and in ArchiveErrorStop expect.
  // With extended codes a busy snapshot would come as 517 and not equal SQLITE_BUSY, which is 5.
  sqlite3_extended_result_codes(archive.db, 0);
  sqlite3_busy_timeout(archive.db, kArchiveWaitMilliseconds);
  // Before the change of journal, which is written into the file and would otherwise alter a
  // foreign database that is then refused.
  if (!fresh) CheckArchive(archive);
  // The journal in a write-ahead log: a run killed at any moment leaves the
  // archive as it was or with the run's calls complete, and readers such as
  // the sqlite3 shell never block a run. Every commit reaches the disk. Two
  // runs that make a new archive at once can meet where SQLite does not
  // wait (the change of journal); the lock is then asked for again.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // A cache of a fixed size, however big the archive.
    int result = sqlite3_exec(archive.db,
                              "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                              "PRAGMA cache_size = -32768",
                              nullptr, nullptr, nullptr);
    // IMMEDIATE takes the write lock now, not at the first write, so what the check below finds
    // can't be changed by another run before the commit.
    if (result == SQLITE_OK)
      result = sqlite3_exec(archive.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK) break;
    auto waited = std::chrono::steady_clock::now() - start;
    // Only a busy answer is tried again, and the limit counts from before the first attempt,
    // including the time SQLite itself spent waiting.
    if (result != SQLITE_BUSY || waited >= std::chrono::milliseconds(kArchiveWaitMilliseconds)) {
      ArchiveErrorStop(archive, "opening");
    }
    sqlite3_sleep(kRetryMilliseconds);
  }
  // Under the lock: a run that began at the same time may have made it.
  CheckArchive(archive);
  // Tables and marks are written in the open transaction, so they appear together. A run killed
  // before the commit leaves an empty database with both marks 0, which the next run takes as new.
  if (archive.created) {
    ExecuteScript(archive, kSchema);
    ExecuteScript(archive, ("PRAGMA application_id = " + std::to_string(kArchiveApplicationId) +
                            "; PRAGMA user_version = " + std::to_string(kArchiveSchemaVersion))
                               .c_str());
  }
  Statement run;
  Prepare(archive, run, "INSERT INTO runs (started, log) VALUES (?1, ?2)");
  BindText(run, 1, RunStart());
  BindText(run, 2, "CALLERS");
  Execute(run);
  // Read straight after the insert, as any later insert into a rowid table would change it; it is
  // the id of the new row in runs.
  archive.run = sqlite3_last_insert_rowid(archive.db);
}

void CommitArchive(Archive& archive) {
  // Ends the transaction begun by OpenArchive, so it may be called once for each opening: a second
  // COMMIT finds no transaction and is an error stop.
  ExecuteScript(archive, "COMMIT");
}

}  // namespace quorin
