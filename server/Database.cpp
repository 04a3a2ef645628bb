#include "Database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "SearchText.h"
#include "Statement.h"

namespace kanafall::server {

namespace {

constexpr int BUSY_TIMEOUT_MS = 10000;
constexpr size_t MAX_IDLE_CONNECTIONS = 32;

constexpr const char* SCHEMA = R"SQL(
CREATE TABLE IF NOT EXISTS players(
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  reset_requested_at INTEGER);
CREATE TABLE IF NOT EXISTS login_tokens(
  token_hash BLOB PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL DEFAULT 0,
  serial INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
DROP TABLE IF EXISTS login_failures;
CREATE TABLE IF NOT EXISTS client_login_failures(
  player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  client TEXT NOT NULL,
  at_ms INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS client_login_failures_key ON client_login_failures(player_id, client, at_ms);
CREATE INDEX IF NOT EXISTS client_login_failures_age ON client_login_failures(at_ms);
CREATE TABLE IF NOT EXISTS decks(
  id INTEGER PRIMARY KEY,
  seed_key TEXT UNIQUE,
  name TEXT NOT NULL,
  native_name TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL,
  starter INTEGER NOT NULL DEFAULT 0,
  cover BLOB);
CREATE TABLE IF NOT EXISTS deck_categories(
  deck_id INTEGER NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  category TEXT NOT NULL,
  PRIMARY KEY(deck_id, category)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS subdecks(
  id INTEGER PRIMARY KEY,
  deck_id INTEGER NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  title TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS subdecks_deck ON subdecks(deck_id, position);
CREATE TABLE IF NOT EXISTS word_groups(
  id INTEGER PRIMARY KEY,
  subdeck_id INTEGER NOT NULL REFERENCES subdecks(id) ON DELETE CASCADE,
  position INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS word_groups_subdeck ON word_groups(subdeck_id, position);
CREATE TABLE IF NOT EXISTS words(
  id INTEGER PRIMARY KEY,
  group_id INTEGER NOT NULL REFERENCES word_groups(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  meaning TEXT NOT NULL,
  kana TEXT NOT NULL,
  kanji TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS words_group ON words(group_id, position);
CREATE TABLE IF NOT EXISTS library(
  player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  deck_id INTEGER NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  added_at INTEGER NOT NULL,
  PRIMARY KEY(player_id, deck_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS scores(
  player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  group_id INTEGER NOT NULL REFERENCES word_groups(id) ON DELETE CASCADE,
  score INTEGER NOT NULL,
  PRIMARY KEY(player_id, group_id)) WITHOUT ROWID;
)SQL";

// Indexes on columns that older files gain only after the schema above has run.
constexpr const char* LATE_INDEXES = R"SQL(
CREATE INDEX IF NOT EXISTS login_tokens_player ON login_tokens(player_id, serial);
CREATE INDEX IF NOT EXISTS login_tokens_expiry ON login_tokens(expires_at);
)SQL";

bool HasColumn(sqlite3* db, const char* table, const char* column) {
    Statement query(db, std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?1");
    query.Bind(1, std::string_view(column));
    return query.Step();
}

}  // namespace

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw DbError("sqlite: " + text);
    }
}

namespace {

// search_fold(text): the catalogue search's comparison form of a name (see SearchText).
void SearchFold(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* text = sqlite3_value_text(args[0]);
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    std::string folded = SearchText::Fold(std::string_view(
        reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(args[0]))));
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

Database::Database(std::filesystem::path file) : file(std::move(file)) {
    // Create the file ourselves so that it is never readable by others, not even for a moment;
    // SQLite gives its -wal and -shm files the same mode.
    int fd = ::open(this->file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw DbError("cannot open database file " + this->file.string());
    ::close(fd);
    auto handle = std::make_unique<Handle>(Open());
    sqlite3* db = handle->db;
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, SCHEMA);
    // Files from before login tokens expired: their tokens get a lifetime when the server starts.
    for (const char* column : {"expires_at", "serial"}) {
        if (!HasColumn(db, "login_tokens", column)) {
            Exec(db, (std::string("ALTER TABLE login_tokens ADD COLUMN ") + column +
                      " INTEGER NOT NULL DEFAULT 0")
                         .c_str());
        }
    }
    Exec(db, LATE_INDEXES);
    Release(std::move(handle));
}

Database::~Database() = default;

Database::Handle::~Handle() {
    // Statements go before their connection.
    statements.Clear();
    sqlite3_close(db);
}

void Database::ConfigureBeforeFirstUse() {
    // Debian's SQLite keeps memory statistics, which puts every allocation of every connection
    // behind one global mutex.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

sqlite3* Database::Open() const {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string text = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw DbError("sqlite: " + text);
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    try {
        Exec(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
        if (sqlite3_create_function_v2(db, "search_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       SearchFold, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw DbError("sqlite: cannot add search_fold");
        }
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    return db;
}

Database::Connection Database::Acquire() {
    {
        std::lock_guard lock(mutex);
        if (!idle.empty()) {
            auto handle = std::move(idle.back());
            idle.pop_back();
            return Connection(*this, std::move(handle));
        }
    }
    return Connection(*this, std::make_unique<Handle>(Open()));
}

void Database::Release(std::unique_ptr<Handle> handle) {
    std::lock_guard lock(mutex);
    if (idle.size() < MAX_IDLE_CONNECTIONS) idle.push_back(std::move(handle));
}

Database::Connection::~Connection() {
    if (handle) owner->Release(std::move(handle));
}

void Database::InTransaction(const std::function<void(Connection&)>& body) {
    Connection connection = Acquire();
    sqlite3* db = connection.Get();
    Exec(db, "BEGIN IMMEDIATE");
    try {
        body(connection);
        Exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace kanafall::server
