/*
 * Creates the database file, brings its tables up to date and opens the connections the rest of
 * the server works through. The constructor first makes sure the file exists, then switches it to
 * WAL, then runs the migration steps in order. OpenSession gives each connection its own settings
 * and the search_fold function, which one migration step calls from SQL. The resulting session
 * owns both the connection and the cache its statements are borrowed from, so a statement must not
 * outlive its session.
 */
#include "SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "SearchText.h"
#include "SqliteStatement.h"

namespace kanafall::server {

namespace {

// How long a call waits for a lock held by another connection before it fails as busy: ten
// seconds.
constexpr int BUSY_TIMEOUT_MS = 10000;

// Every statement here tolerates a file that already holds some of the tables. CREATE TABLE IF NOT
// EXISTS leaves an existing table exactly as it is, so a column added to the text here does not
// reach older files. The cascades only work on connections with foreign_keys on.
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

// The table name goes into the SQL text as it stands, so it must be a constant without quotes; the
// column name is bound. An unknown table yields no rows and so false.
bool HasColumn(Database::Connection& c, const char* table, const char* column) {
    auto query = c.Prepare(std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?1");
    query.Bind(1, std::string_view(column));
    return query.Step();
}

// Runs all statements in `sql` and stops at the first that fails; outside a transaction, those
// before it stay applied.
void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        // The message is SQLite's own allocation, so it is copied into `text` before being freed
        // here; freeing null does nothing.
        sqlite3_free(message);
        throw DbError("sqlite: " + text);
    }
}

// search_fold(text): the catalogue search's comparison form of a name (see SearchText).
void SearchFold(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* text = sqlite3_value_text(args[0]);
    if (text == nullptr) {
        sqlite3_result_null(context);
        return;
    }
    // The byte count is asked for after sqlite3_value_text, which may convert the value: only then
    // does it measure the UTF-8 form.
    std::string folded = SearchText::Fold(std::string_view(
        reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(args[0]))));
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `folded` is gone once this function
    // returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

class SqliteSession : public DatabaseSession {
  public:
    explicit SqliteSession(sqlite3* db) : db(db), statements(db) {}
    // The cache member's own destructor runs only after this body. Without the explicit Clear,
    // sqlite3_close would find unfinalized statements, refuse with SQLITE_BUSY and leave the
    // connection open.
    ~SqliteSession() override {
        // Statements go before their connection.
        statements.Clear();
        sqlite3_close(db);
    }
    Statement Prepare(std::string_view sql) override {
        return Statement(std::make_unique<SqliteStatement>(statements, sql));
    }
    // Goes round the statement cache. The copy supplies the terminating NUL that sqlite3_exec
    // needs and a string_view does not promise.
    void Execute(std::string_view sql) override { Exec(db, std::string(sql).c_str()); }

  private:
    sqlite3* db;
    SqliteStatementCache statements;
};

}  // namespace

SqliteDatabase::SqliteDatabase(std::filesystem::path file)
    : Database(Dialect::SQLite, 0), file(std::move(file)) {
    // Create the file ourselves so that it is never readable by others, not even for a moment;
    // SQLite gives its -wal and -shm files the same mode.
    int fd = ::open(this->file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The 0600 mode applies only when the file is created; an existing one keeps its mode and
    // contents.
    if (fd < 0) throw DbError("cannot open database file " + this->file.string());
    ::close(fd);
    Acquire().Execute("PRAGMA journal_mode=WAL");
    // The steps build on one another, and those after the first would fail if run twice, having no
    // IF NOT EXISTS. A further schema change therefore belongs in a new step at the end.
    Migrate({
        // Files made before the schema had versions hold some of this already.
        [](Connection& c) {
            c.Execute(SCHEMA);
            // Files from before login tokens expired: their tokens get a lifetime when the server starts.
            for (const char* column : {"expires_at", "serial"}) {
                // A new file already got both columns from SCHEMA and skips this; an older
                // login_tokens table was left untouched and gains them here. SQLite's ADD COLUMN
                // has no IF NOT EXISTS, hence the check.
                if (!HasColumn(c, "login_tokens", column)) {
                    c.Execute(std::string("ALTER TABLE login_tokens ADD COLUMN ") + column +
                              " INTEGER NOT NULL DEFAULT 0");
                }
            }
            c.Execute(LATE_INDEXES);
        },
        // Names kept in the search's comparison form, so a search needs no function of ours.
        [](Connection& c) {
            // The update fills only rows already present. No trigger keeps the folded columns in
            // step, so code that writes a name must write its folded form as well.
            c.Execute(
                "ALTER TABLE decks ADD COLUMN search_name TEXT NOT NULL DEFAULT '';"
                "ALTER TABLE decks ADD COLUMN search_native_name TEXT NOT NULL DEFAULT '';"
                "UPDATE decks SET search_name = search_fold(name), search_native_name = "
                "search_fold(native_name);");
        },
        // The days each player finished a game on, for the streak.
        [](Connection& c) {
            c.Execute(
                "CREATE TABLE play_days("
                "player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "local_day INTEGER NOT NULL, "
                "utc_offset INTEGER NOT NULL, "
                "PRIMARY KEY(player_id, local_day)) WITHOUT ROWID;");
        },
        // Each player's review state of every word seen, and the game reports already applied.
        [](Connection& c) {
            // The primary key starts with player_id, so review_states_word is what spares a word's
            // cascading delete a scan of the whole table. In review_reports the key lets a
            // player's report_id be stored only once, which is how a repeat can be recognised.
            c.Execute(
                "CREATE TABLE review_states("
                "player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "word_id INTEGER NOT NULL REFERENCES words(id) ON DELETE CASCADE, "
                "due_day INTEGER NOT NULL, "
                "interval_days INTEGER NOT NULL, "
                "ease_milli INTEGER NOT NULL, "
                "repetitions INTEGER NOT NULL, "
                "lapses INTEGER NOT NULL, "
                "last_seen_day INTEGER NOT NULL, "
                "PRIMARY KEY(player_id, word_id)) WITHOUT ROWID;"
                "CREATE INDEX review_states_due ON review_states(player_id, due_day);"
                "CREATE INDEX review_states_word ON review_states(word_id);"
                "CREATE TABLE review_reports("
                "player_id INTEGER NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "report_id TEXT NOT NULL, "
                "received_day INTEGER NOT NULL, "
                "PRIMARY KEY(player_id, report_id)) WITHOUT ROWID;");
        },
    });
}

// Without SQLITE_OPEN_CREATE a missing file is an error, not a new file with default permissions.
// NOMUTEX means a connection must not be used by two threads at once.
std::unique_ptr<DatabaseSession> SqliteDatabase::OpenSession() {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle, which carries the error text and has to
        // be closed; it is null only when memory ran out.
        std::string text = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw DbError("sqlite: " + text);
    }
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    try {
        // SQLite keeps foreign_keys per connection, so each one must turn it on. Under WAL,
        // synchronous=NORMAL may lose the latest commits on a power cut but does not corrupt the
        // file.
        Exec(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
        if (sqlite3_create_function_v2(db, "search_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       SearchFold, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw DbError("sqlite: cannot add search_fold");
        }
    } catch (...) {
        // No session owns the connection yet, so it is closed here before the error goes on.
        sqlite3_close(db);
        throw;
    }
    return std::make_unique<SqliteSession>(db);
}

}  // namespace kanafall::server
