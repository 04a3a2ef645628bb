/*
 * Runs the server's database layer on PostgreSQL through libpq. A statement only collects its
 * parameters; when it runs, it hands them to its session, which owns the connection, prepares the
 * SQL there on first use and returns the complete result, to be read row by row. Failures are
 * sorted into lost connections, conflicts and other errors, and only a read outside a transaction
 * is repeated here after a loss. Apart from the sessions, a listener thread with its own
 * connection raises a version counter on catalogue changes, until the destructor wakes and joins
 * it.
 */
#include "PostgresDatabase.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <unordered_map>

namespace kanafall::server {

namespace {

// Any number that is this server's own: `pg_advisory_lock` keys are shared by every application
// on the database.
constexpr int64_t STARTUP_LOCK_KEY = 0x4b414e41'46414c4c;
// Where a catalogue change is announced to every server on the database.
constexpr const char* CATALOGUE_CHANNEL = "kanafall_catalogue";

// Type oids of the values we send; the server then needs to guess no parameter's type.
constexpr Oid INT8_OID = 20;
constexpr Oid TEXT_OID = 25;
constexpr Oid BYTEA_OID = 17;

// ?1, ?2, … as PostgreSQL's $1, $2, …, outside quoted text.
std::string Numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    // The quote character now open, or 0. A doubled quote inside a literal closes and reopens it,
    // which leaves the state right. Only the ? itself is replaced, so it must already carry its
    // number: a = ?1 AND b = '?' becomes a = $1 AND b = '?'.
    char quote = 0;
    for (char c : sql) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            c = '$';
        }
        out += c;
    }
    return out;
}

std::string ErrorOf(PGconn* conn, const PGresult* result) {
    // Without a result, the reason can only be found on the connection.
    const char* message = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    std::string text = message != nullptr ? message : "unknown error";
    // libpq ends its messages with a newline, which would split any longer message built from this
    // one.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return "postgresql: " + text;
}

// A failure of the connection rather than of the statement: the server went (restarted, shut
// down, the network failed) or is not taking connections yet.
bool IsConnectionLevel(PGconn* conn, std::string_view code) {
    // Class 08 holds the connection exceptions; the other three are an administrator's shutdown, a
    // crash shutdown and a server not yet accepting connections. The status is tested as well
    // because a broken socket may leave no SQLSTATE at all.
    return PQstatus(conn) == CONNECTION_BAD || code.starts_with("08") || code == "57P01" || code == "57P02" ||
           code == "57P03";
}

// Throws for a result that is not a success; conflicts and lost connections are told apart so
// they can be retried.
void Check(PGconn* conn, const PGresult* result) {
    // libpq returns no result when it could not send the command or ran out of memory, so that
    // counts as a failure too.
    auto status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string_view code = state != nullptr ? state : "";
    if (IsConnectionLevel(conn, code)) throw DbConnectionLost(ErrorOf(conn, result));
    // A serialization failure and a deadlock. In both cases the server has aborted the
    // transaction, so a retry has to start from its beginning, not from this statement.
    if (code == "40001" || code == "40P01") throw DbConflict(ErrorOf(conn, result));
    throw DbError(ErrorOf(conn, result));
}

// A statement that only reads: run outside a transaction, it may be run again after a lost
// connection without changing anything twice.
bool IsRead(std::string_view sql) {
    // Only the first word decides, in upper or lower case. A query that opens with WITH or with a
    // comment counts as a write, which merely costs it the retry.
    size_t start = sql.find_first_not_of(" \t\n");
    if (start == std::string_view::npos || sql.size() - start < 6) return false;
    std::string word(sql.substr(start, 6));
    for (char& c : word)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "SELECT";
}

PGconn* Connect(const std::string& url) {
    // A database that does not answer fails the attempt in seconds, not at the system's TCP
    // time-out; the URL's own connect_timeout, if it has one, comes later and wins.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {"3", url.c_str(), nullptr};
    // The final 1 lets dbname hold a whole connection string, expanded at its place in the list.
    // The default time-out must therefore stand before it to be overridden.
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (conn == nullptr) throw DbError("postgresql: out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish() frees it. A
        // failed attempt still returns an object that has to be finished.
        std::string message = ErrorOf(conn, nullptr);
        PQfinish(conn);
        throw DbConnectionLost(message);
    }
    return conn;
}

// Gives each result an owner, so it is also released when Check() throws.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The two classes need each other: the session creates statements and the statements run through
// the session. PostgresStatement::Execute() is therefore defined after both.
class PostgresSession;

// One SQL text with its parameters and, once run, its complete result in memory. Reset() drops the
// result but keeps the bound values, so a repeated statement needs only its changed parameters
// bound again. Columns may be read only after Step() has returned true, since row starts before
// the first one. The session is held by reference and must outlive the statement.
class PostgresStatement : public StatementBackend {
  public:
    PostgresStatement(PostgresSession& session, std::string_view sql) : session(session), sql(sql) {}

    void Bind(int index, int64_t value) override {
        // Numbers travel as decimal text. The longest int64_t takes 20 characters with its sign,
        // so the buffer always suffices.
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Set(index, std::string(digits, end), INT8_OID, 0);
    }
    void Bind(int index, std::string_view text) override { Set(index, std::string(text), TEXT_OID, 0); }
    void BindBlob(int index, const void* data, size_t size) override {
        // Format 1 is binary: the bytes are sent as they are, zeros included, with no escaping.
        // The other types go as text, format 0.
        Set(index, std::string(static_cast<const char*>(data), size), BYTEA_OID, 1);
    }
    void BindNull(int index) override {
        // Set() makes room and records type 0, which leaves the type for the server to infer; the
        // next line turns the empty string into a real NULL. Types are part of the session's key,
        // so the same SQL is prepared separately for a NULL and for a number.
        Set(index, std::string(), 0, 0);
        values[static_cast<size_t>(index - 1)].reset();
    }

    bool Step() override {
        // Only the first call runs the statement; later ones move through rows already received.
        // With two rows, row becomes 0, 1 and then 2, where the answer is false, and it stays
        // false until Reset().
        if (!result) Execute();
        return ++row < PQntuples(result.get());
    }
    int64_t Run() override {
        Execute();
        // The count comes as text, and is empty for commands that have none, such as CREATE TABLE;
        // count then stays 0.
        const char* changed = PQcmdTuples(result.get());
        int64_t count = 0;
        if (changed != nullptr)
            std::from_chars(changed, changed + std::char_traits<char>::length(changed), count);
        Reset();
        return count;
    }
    void Reset() override {
        result.reset();
        row = -1;
    }

    int64_t Int(int column) const override {
        // A NULL comes back as an empty string and so reads as 0. IsNull() tells it from a stored
        // 0.
        const char* text = PQgetvalue(result.get(), row, column);
        int64_t value = 0;
        std::from_chars(text, text + PQgetlength(result.get(), row, column), value);
        return value;
    }
    std::string Text(int column) const override {
        return std::string(PQgetvalue(result.get(), row, column),
                           static_cast<size_t>(PQgetlength(result.get(), row, column)));
    }
    std::vector<unsigned char> Blob(int column) const override {
        if (PQgetisnull(result.get(), row, column)) return {};
        size_t size = 0;
        // Results are requested as text, so a bytea arrives escaped and has to be decoded. The
        // decoded buffer is libpq's own and needs PQfreemem() once copied.
        unsigned char* bytes = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(result.get(), row, column)), &size);
        if (bytes == nullptr) throw DbError("postgresql: cannot read a bytea value");
        std::vector<unsigned char> out(bytes, bytes + size);
        PQfreemem(bytes);
        return out;
    }
    bool IsNull(int column) const override { return PQgetisnull(result.get(), row, column) != 0; }

  private:
    void Set(int index, std::string value, Oid type, int format) {
        // Indexes start at 1. Binding ?3 first makes three slots, and any of them left unbound
        // goes out as NULL. The three arrays grow together because libpq reads them by the same
        // position.
        auto i = static_cast<size_t>(index - 1);
        if (values.size() <= i) {
            values.resize(i + 1);
            types.resize(i + 1, 0);
            formats.resize(i + 1, 0);
        }
        values[i] = std::move(value);
        types[i] = type;
        formats[i] = format;
    }
    void Execute();

    PostgresSession& session;
    std::string sql;
    std::vector<std::optional<std::string>> values;
    std::vector<Oid> types;
    std::vector<int> formats;
    Result result;
    int row = -1;
};

// Owns one connection and the names prepared on it. Prepared statements exist only on the
// connection that made them, so conn and prepared have to be replaced together, as Run() does.
class PostgresSession : public DatabaseSession {
  public:
    // The parameter has been moved from by the time conn is initialised, hence this->url. It also
    // means that url must stay declared before conn.
    explicit PostgresSession(std::string url) : url(std::move(url)), conn(Connect(this->url)) {}
    ~PostgresSession() override { PQfinish(conn); }

    Statement Prepare(std::string_view sql) override {
        return Statement(std::make_unique<PostgresStatement>(*this, sql));
    }
    void Execute(std::string_view sql) override {
        // PQexec() accepts several statements in one string, which a prepared one cannot, but
        // takes no parameters. It stops at the first failure and returns that, so one Check()
        // covers them all. This path does not go through Run() and is not repeated after a loss.
        Result result(PQexec(conn, std::string(sql).c_str()));
        Check(conn, result.get());
    }
    bool Healthy() const override {
        // Idle means that no transaction is open or failed, so a session left in the middle of one
        // does not count as healthy.
        return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE && !timedOut;
    }
    bool Alive() override {
        // A server that ended the connection while it sat in the pool has sent its reason and
        // closed the socket: reading what is there finds that out without waiting.
        for (int i = 0; i < 4 && PQstatus(conn) == CONNECTION_OK; ++i) {
            // The zero time-out makes this a look, not a wait. Normally nothing has arrived and
            // the loop ends at once; the few rounds are for a last message and the close that
            // follows it.
            pollfd ready{PQsocket(conn), POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0 || PQconsumeInput(conn) == 0) break;
        }
        return Healthy();
    }
    bool Ping(std::chrono::milliseconds deadline) override {
        auto until = std::chrono::steady_clock::now() + deadline;
        // Sent without waiting, because PQexec() would block for as long as the server stays
        // silent.
        if (PQsendQuery(conn, "SELECT 1") == 0) Check(conn, nullptr);
        bool answered = false;
        for (;;) {
            // While libpq is busy, PQgetResult() would block, so the wait happens in poll()
            // instead. The time left is worked out anew in each round, so answers arriving in
            // pieces or signals cannot stretch the deadline.
            while (PQisBusy(conn) != 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    until - std::chrono::steady_clock::now());
                pollfd ready{PQsocket(conn), POLLIN, 0};
                if (left.count() <= 0 ||
                    (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)) {
                    // The answer may still come: this connection is not lent again.
                    timedOut = true;
                    return false;
                }
                if (PQconsumeInput(conn) == 0) Check(conn, nullptr);
            }
            // Results are read until there are none: libpq takes no new command on the connection
            // before that.
            Result result(PQgetResult(conn));
            if (!result) break;
            Check(conn, result.get());
            answered = true;
        }
        return answered;
    }

    // Runs the statement, prepared on this connection the first time it runs with these types.
    // A read outside a transaction whose connection was lost runs once more on a new one.
    Result Run(const std::string& sql, const std::vector<std::optional<std::string>>& values,
               const std::vector<Oid>& types, const std::vector<int>& formats) {
        // Decided before the run, because a lost connection no longer tells its transaction state.
        // Inside a transaction the earlier statements are lost as well, so repeating this one
        // alone would be wrong.
        bool again = PQtransactionStatus(conn) == PQTRANS_IDLE && IsRead(sql);
        try {
            return RunOnce(sql, values, types, formats);
        } catch (const DbConnectionLost&) {
            if (!again) throw;
        }
        // The new connection comes first: if this throws, conn is still the old one and the
        // destructor frees it once.
        PGconn* fresh = Connect(url);
        PQfinish(conn);
        conn = fresh;
        // The old names mean nothing on the new connection. The second run stands outside the try
        // block, so another loss goes to the caller.
        prepared.clear();
        return RunOnce(sql, values, types, formats);
    }

  private:
    Result RunOnce(const std::string& sql, const std::vector<std::optional<std::string>>& values,
                   const std::vector<Oid>& types, const std::vector<int>& formats) {
        std::string key = sql;
        // The zero byte keeps the SQL apart from the types. A number followed by a text adds
        // "20,25," after it, and the same SQL with other types gets an entry of its own.
        key.push_back('\0');
        for (Oid type : types)
            key += std::to_string(type) + ",";
        auto it = prepared.find(key);
        if (it == prepared.end()) {
            // Built by appending: GCC 12's optimiser warns (wrongly) about "k" + to_string(...).
            std::string name = "k";
            // Entries are never removed one by one, so the size plus one is a name not yet taken
            // on this connection: k1, k2 and so on. The entry is added only after Check(), so a
            // failed prepare leaves nothing behind.
            name += std::to_string(prepared.size() + 1);
            Result made(PQprepare(conn, name.c_str(), Numbered(sql).c_str(), static_cast<int>(types.size()),
                                  types.data()));
            Check(conn, made.get());
            it = prepared.emplace(std::move(key), std::move(name)).first;
        }
        std::vector<const char*> pointers;
        std::vector<int> lengths;
        for (const auto& value : values) {
            // These point into the caller's values, which must not change until the call below
            // returns; a null pointer sends NULL. libpq uses the lengths for binary values and
            // reads text up to its closing zero.
            pointers.push_back(value ? value->data() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->size()) : 0);
        }
        // The last 0 asks for every column as text, the form that Int() and Blob() decode.
        Result result(PQexecPrepared(conn, it->second.c_str(), static_cast<int>(values.size()),
                                     pointers.data(), lengths.data(), formats.data(), 0));
        Check(conn, result.get());
        return result;
    }

    std::string url;
    PGconn* conn;
    // A health check gave up waiting for its answer.
    bool timedOut = false;
    // SQL and parameter types → the name it is prepared under.
    std::unordered_map<std::string, std::string> prepared;
};

void PostgresStatement::Execute() {
    result = session.Run(sql, values, types, formats);
    row = -1;
}

}  // namespace

// A limit of 0 is raised to 1, since the constructor itself needs a connection.
PostgresDatabase::PostgresDatabase(std::string url, size_t maxConnections)
    : Database(Dialect::PostgreSQL, std::max<size_t>(1, maxConnections)), url(std::move(url)) {
    Acquire();  // Fails here, at start-up, when the database cannot be reached.
    StartRefilling();
    // The steps go by their place in this list. The empty second one keeps the later steps level
    // with those of the SQLite file.
    Migrate({
        [](Connection& c) {
            // The foreign keys do the cleaning up. Deleting a player also removes its tokens,
            // login failures, library and scores; deleting a deck removes its categories,
            // subdecks, groups and words, its library entries, and the scores made on its groups.
            c.Execute(R"SQL(
CREATE TABLE players(
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  reset_requested_at BIGINT);
CREATE TABLE login_tokens(
  token_hash BYTEA PRIMARY KEY,
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL DEFAULT 0,
  serial BIGINT NOT NULL DEFAULT 0);
CREATE INDEX login_tokens_player ON login_tokens(player_id, serial);
CREATE INDEX login_tokens_expiry ON login_tokens(expires_at);
CREATE TABLE client_login_failures(
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  client TEXT NOT NULL,
  at_ms BIGINT NOT NULL);
CREATE INDEX client_login_failures_key ON client_login_failures(player_id, client, at_ms);
CREATE INDEX client_login_failures_age ON client_login_failures(at_ms);
CREATE TABLE decks(
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  seed_key TEXT UNIQUE,
  name TEXT NOT NULL,
  native_name TEXT NOT NULL DEFAULT '',
  author TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL,
  starter BIGINT NOT NULL DEFAULT 0,
  cover BYTEA,
  search_name TEXT NOT NULL DEFAULT '',
  search_native_name TEXT NOT NULL DEFAULT '');
CREATE TABLE deck_categories(
  deck_id BIGINT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  category TEXT NOT NULL,
  PRIMARY KEY(deck_id, category));
CREATE TABLE subdecks(
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  deck_id BIGINT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  position BIGINT NOT NULL,
  title TEXT NOT NULL);
CREATE INDEX subdecks_deck ON subdecks(deck_id, position);
CREATE TABLE word_groups(
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  subdeck_id BIGINT NOT NULL REFERENCES subdecks(id) ON DELETE CASCADE,
  position BIGINT NOT NULL);
CREATE INDEX word_groups_subdeck ON word_groups(subdeck_id, position);
CREATE TABLE words(
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  group_id BIGINT NOT NULL REFERENCES word_groups(id) ON DELETE CASCADE,
  position BIGINT NOT NULL,
  meaning TEXT NOT NULL,
  kana TEXT NOT NULL,
  kanji TEXT NOT NULL);
CREATE INDEX words_group ON words(group_id, position);
CREATE TABLE library(
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  deck_id BIGINT NOT NULL REFERENCES decks(id) ON DELETE CASCADE,
  added_at BIGINT NOT NULL,
  PRIMARY KEY(player_id, deck_id));
CREATE TABLE scores(
  player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE,
  group_id BIGINT NOT NULL REFERENCES word_groups(id) ON DELETE CASCADE,
  score BIGINT NOT NULL,
  PRIMARY KEY(player_id, group_id));
)SQL");
        },
        // The SQLite file's second step: the search columns are in the first one here.
        [](Connection&) {},
        [](Connection& c) {
            // The key allows one row per player and local day, however many games are played. The
            // offset is not part of it, so the same day reported from another zone is still the
            // same row.
            c.Execute(
                "CREATE TABLE play_days("
                "player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "local_day BIGINT NOT NULL, "
                "utc_offset BIGINT NOT NULL, "
                "PRIMARY KEY(player_id, local_day));");
        },
        // Each player's review state of every word seen, and the game reports already applied.
        [](Connection& c) {
            // A report's key includes the player, so a repeated report meets its earlier row while
            // two players may use the same id. The index on word_id serves deletions of words:
            // PostgreSQL does not index a referencing column by itself, and the primary key starts
            // with the player.
            c.Execute(
                "CREATE TABLE review_states("
                "player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "word_id BIGINT NOT NULL REFERENCES words(id) ON DELETE CASCADE, "
                "due_day BIGINT NOT NULL, "
                "interval_days BIGINT NOT NULL, "
                "ease_milli BIGINT NOT NULL, "
                "repetitions BIGINT NOT NULL, "
                "lapses BIGINT NOT NULL, "
                "last_seen_day BIGINT NOT NULL, "
                "PRIMARY KEY(player_id, word_id));"
                "CREATE INDEX review_states_due ON review_states(player_id, due_day);"
                "CREATE INDEX review_states_word ON review_states(word_id);"
                "CREATE TABLE review_reports("
                "player_id BIGINT NOT NULL REFERENCES players(id) ON DELETE CASCADE, "
                "report_id TEXT NOT NULL, "
                "received_day BIGINT NOT NULL, "
                "PRIMARY KEY(player_id, report_id));");
        },
    });
}

PostgresDatabase::~PostgresDatabase() {
    StopRefilling();
    if (listener.joinable()) {
        // The flag is set before the write, so the woken listener finds it. Without the write it
        // would sleep on in a poll that has no time limit. Nothing reads the eventfd, so it stays
        // readable and cuts the back-off wait short too. It is closed only after the join, because
        // the thread polls it until then.
        stopListening = true;
        uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
        listener.join();
    }
    if (wake >= 0) ::close(wake);
}

bool PostgresDatabase::WatchCatalogue() {
    // A second call changes nothing, so there is one listener thread and one eventfd at most.
    if (listener.joinable()) return true;
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return false;
    listener = std::thread([this] { Listen(); });
    return true;
}

void PostgresDatabase::AnnounceCatalogueChange(Connection& c) {
    // Sent on the caller's connection: inside a transaction PostgreSQL delivers it at commit, when
    // the change can be seen, and a rollback announces nothing. This process's own listener hears
    // it as well.
    c.Execute(std::string("NOTIFY ") + CATALOGUE_CHANNEL);
}

// The listener thread's body. The outer loop connects and subscribes, the inner one waits for
// notices, and whatever ends the inner loop leads back to a new connection unless the database is
// being closed.
void PostgresDatabase::Listen() {
    auto backoff = std::chrono::milliseconds(25);
    while (!stopListening) {
        PGconn* conn = nullptr;
        try {
            conn = Connect(url);
            Result listening(PQexec(conn, (std::string("LISTEN ") + CATALOGUE_CHANNEL).c_str()));
            // The subscription has to stand before the counter is raised. The other way round, a
            // change between the two would go unnoticed.
            Check(conn, listening.get());
            backoff = std::chrono::milliseconds(25);
            // Whatever changed while nobody listened.
            ++catalogueVersion;
            while (!stopListening && PQstatus(conn) == CONNECTION_OK) {
                pollfd ready[2] = {{PQsocket(conn), POLLIN, 0}, {wake, POLLIN, 0}};
                if (::poll(ready, 2, -1) < 0 && errno != EINTR) break;
                // After an interrupted poll, or when only the eventfd fired, there is nothing to
                // read, and the loop condition looks at the stop flag again.
                if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                if (PQconsumeInput(conn) == 0) break;
                bool changed = false;
                // Takes and frees every notice waiting. Several that arrive together raise the
                // counter once.
                while (PGnotify* note = PQnotifies(conn)) {
                    changed = true;
                    PQfreemem(note);
                }
                if (changed) ++catalogueVersion;
            }
        } catch (const DbError&) {
        }
        // Null when Connect() threw; otherwise the connection is released here, whether the inner
        // loop ended or the subscription failed.
        if (conn != nullptr) PQfinish(conn);
        // Lost: cached reads may be stale from here on, until it listens again.
        ++catalogueVersion;
        if (stopListening) break;
        // Waits on the eventfd instead of sleeping, so the destructor does not have to sit out the
        // pause.
        pollfd stop{wake, POLLIN, 0};
        ::poll(&stop, 1, static_cast<int>(backoff.count()));
        // The pauses run 25, 50, 100 and so on to 1600, then stay at 2000 ms. A successful
        // subscription starts them over.
        backoff = std::min(backoff * 2, std::chrono::milliseconds(2000));
    }
}

std::string PostgresDatabase::Describe() const {
    // The URL without its password.
    PQconninfoOption* options = PQconninfoParse(url.c_str(), nullptr);
    // Stays as it is when the URL cannot be parsed. Otherwise just host, port and database name
    // are added: host db, port 5433 and name game give "postgresql database game on db:5433".
    std::string text = "postgresql database";
    if (options != nullptr) {
        std::string host, port, name;
        for (auto* o = options; o->keyword != nullptr; ++o) {
            std::string_view key = o->keyword;
            // Options that the URL does not set have no value, and a std::string cannot be
            // assigned from null.
            if (o->val == nullptr) continue;
            if (key == "host") host = o->val;
            if (key == "port") port = o->val;
            if (key == "dbname") name = o->val;
        }
        PQconninfoFree(options);
        text += " " + name + " on " + (host.empty() ? "localhost" : host) + (port.empty() ? "" : ":" + port);
    }
    return text;
}

void PostgresDatabase::Exclusively(const std::function<void()>& body) {
    // A connection of its own, outside the pool, held for the length of body.
    PostgresSession holder(url);
    // Waits until any other holder lets go, so servers starting together run body one after
    // another. The lock belongs to this session: body may use other connections meanwhile, and if
    // it throws, closing holder releases the lock. body must not call Exclusively() again, since
    // the inner call would wait on the outer one's lock without end.
    holder.Execute("SELECT pg_advisory_lock(" + std::to_string(STARTUP_LOCK_KEY) + ")");
    body();
    // Closing the connection also lets go of the lock, should the line below fail.
    holder.Execute("SELECT pg_advisory_unlock(" + std::to_string(STARTUP_LOCK_KEY) + ")");
}

std::unique_ptr<DatabaseSession> PostgresDatabase::OpenSession() {
    // The session is connected when it is returned; a failure to connect arrives as an exception,
    // not as null.
    return std::make_unique<PostgresSession>(url);
}

}  // namespace kanafall::server
