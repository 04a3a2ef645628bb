#include "GameApi.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "AccountRules.h"
#include "DeckImporter.h"
#include "EmailAddress.h"
#include "JsonWriter.h"
#include "LocalDay.h"
#include "Log.h"
#include "RequestBodies.h"
#include "ReviewReport.h"
#include "Secrets.h"

namespace kanafall::server {

namespace {

using nlohmann::json;

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
constexpr size_t MAX_LOGIN_TOKEN_BYTES = 256;
constexpr int64_t MAX_PAGE = 1000000;
constexpr std::chrono::milliseconds HEALTH_DEADLINE{1000};

// The AuthResponse record every answer carries: on its own, or as an envelope's "auth".
struct Outcome {
    bool success = true;
    // Goes into the body and need not equal the HTTP status, which Send takes separately: a wrong
    // password is success false with status 200.
    int status = 200;
    // A view, so it must point at text that outlives the answer; the codes in GameApi are string
    // literals, which do.
    std::string_view error;
};

constexpr Outcome OK{true, 200, ""};

Outcome Failed(int status, std::string_view error) {
    return {false, status, error};
}

// Members of an AuthResponse beyond the three every one has.
struct AuthExtras {
    // A view as well: the token's string has to live until Send has written the body.
    std::string_view authToken;
    std::optional<std::pair<int64_t, int64_t>> decksAndWords;
    std::optional<int64_t> streak;
};

// Members in name order: auth_token, decks, error, status, streak, success, words.
void WriteAuth(JsonWriter& out, const Outcome& outcome, const AuthExtras& extras = {}) {
    out.BeginObject();
    // An extra that is not set leaves its member out altogether, while error, status and success
    // are written every time. The deck and word counts share one optional, so they appear together
    // or not at all.
    if (!extras.authToken.empty()) out.Member("auth_token", extras.authToken);
    if (extras.decksAndWords) out.Member("decks", extras.decksAndWords->first);
    out.Member("error", outcome.error).Member("status", outcome.status);
    if (extras.streak) out.Member("streak", *extras.streak);
    out.Member("success", outcome.success);
    if (extras.decksAndWords) out.Member("words", extras.decksAndWords->second);
    out.EndObject();
}

// The player's zone as the request gives it: the form (or query) field "utc_offset", else the
// header "UTC-Offset". Absent: nothing; present but not an offset: `invalid` is set.
std::optional<int> OffsetOf(const HttpRequest& req, bool& invalid) {
    // Absent and unreadable both return nullopt, so only `invalid` tells them apart. Played
    // refuses the request on it; Profile and UpdateScore ignore it and fall back.
    std::string text = RequestBodies::FormField(req, "utc_offset");
    if (text.empty()) text = std::string(req.Header("UTC-Offset"));
    // Reset before the early return, so a value left by the caller cannot pass for a bad offset.
    invalid = false;
    if (text.empty()) return std::nullopt;
    auto offset = LocalDay::ParseOffset(text);
    invalid = !offset;
    return offset;
}

// The day a play falls on: the form field "date" ("2027-01-03", the player's own date) when it is
// today or up to a week before it in the player's zone, never later; today when there is none.
// Nothing for a date that is not a date or out of that range.
std::optional<int64_t> PlayedDay(const HttpRequest& req, int64_t now, int offset) {
    const int64_t today = LocalDay::At(now, offset);
    const std::string text = RequestBodies::FormField(req, "date");
    if (text.empty()) return today;
    auto day = LocalDay::ParseDate(text);
    if (!day || *day > today || *day < today - GameApi::PLAYED_DAYS_BACK) return std::nullopt;
    return day;
}

HttpResponse Send(std::string body, int httpStatus = 200) {
    HttpResponse res;
    res.status = httpStatus;
    res.contentType = JSON_TYPE;
    res.body = std::move(body);
    return res;
}

HttpResponse Send(const Outcome& outcome, int httpStatus = 200, const AuthExtras& extras = {}) {
    JsonWriter out;
    WriteAuth(out, outcome, extras);
    return Send(out.Take(), httpStatus);
}

// An envelope: {"auth": …, "data": […]}, the items written by `items` (none on failure).
template <typename Items>
HttpResponse SendList(const Outcome& auth, Items&& items, int httpStatus = 200) {
    // `items` runs between BeginArray and EndArray, so it must close every object it opens. It is
    // called before this function returns, which lets a caller's lambda hold its locals by
    // reference.
    JsonWriter out;
    out.BeginObject().Key("auth");
    WriteAuth(out, auth);
    out.Key("data").BeginArray();
    items(out);
    out.EndArray().EndObject();
    return Send(out.Take(), httpStatus);
}

// A failed list still has "data", as an empty array, so the envelope keeps one shape for the
// reader.
HttpResponse SendList(const Outcome& auth, int httpStatus = 200) {
    return SendList(
        auth, [](JsonWriter&) {}, httpStatus);
}

HttpResponse Busy() {
    HttpResponse res = Send(Failed(503, GameApi::BUSY), 503);
    res.headers.emplace_back("Retry-After", "1");
    return res;
}

// The id between a route's prefix and suffix: "-?\d+" or the route does not match; an id past
// 32 bits names nothing.
bool MatchId(std::string_view path, const char* prefix, const char* suffix, std::optional<int64_t>& id) {
    // For "/game/subdecks/12/words.json" with prefix "/game/subdecks/" and suffix "/words.json",
    // the text between is "12" and `id` becomes 12. A null suffix compares the whole path and
    // leaves `id` alone; an empty suffix lets the id run to the end of the path.
    std::string_view p(prefix);
    if (suffix == nullptr) return path == p;
    std::string_view s(suffix);
    // The `<=` asks for at least one character between prefix and suffix. Without it the two could
    // overlap in a short path, and text.front() below would read an empty view.
    if (path.size() <= p.size() + s.size() || path.substr(0, p.size()) != p ||
        path.substr(path.size() - s.size()) != s) {
        return false;
    }
    std::string_view text = path.substr(p.size(), path.size() - p.size() - s.size());
    std::string_view digits = text.front() == '-' ? text.substr(1) : text;
    // "12x" or a lone "-" is no match, so Handle goes on to the next route and may end in its own
    // 404.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "4294967296" does match, but with an empty id: the route's handler then answers 404 in its
    // own format, after its own checks.
    id = ec == std::errc() && end == text.data() + text.size() ? std::optional<int64_t>(value) : std::nullopt;
    return true;
}

// A page that cannot be used is not refused: "0", "2x" and "1000001" all give page 1, as does a
// missing one.
CatalogueStore::Page PageOf(const HttpRequest& req, int64_t pageSize) {
    CatalogueStore::Page page{1, pageSize};
    auto text = req.Query("page");
    if (!text) return page;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec == std::errc() && end == text->data() + text->size() && value >= 1 && value <= MAX_PAGE)
        page.number = value;
    return page;
}

// Records of the lists, members in name order.
auto WordsJson(std::vector<CatalogueStore::Word> words) {
    // The lambda owns the words, because it outlives this function and SendList runs it later.
    return [words = std::move(words)](JsonWriter& out) {
        for (const auto& w : words) {
            out.BeginObject()
                .Member("id", w.id)
                .Member("inPlay", false)
                .Member("kana", w.kana)
                .Member("kanji", w.kanji)
                .Member("meaning", w.meaning)
                .EndObject();
        }
    };
}

auto DecksJson(std::vector<CatalogueStore::Deck> decks, std::function<std::string(int64_t)> cover) {
    // `cover` turns a deck id into its picture's address; it is passed in because the public base
    // lives in the GameApi object's settings.
    return [decks = std::move(decks), cover = std::move(cover)](JsonWriter& out) {
        for (const auto& d : decks) {
            out.BeginObject()
                .Member("author", d.author)
                .Member("count", d.count)
                .Member("cover_url", cover(d.id))
                .Member("id", d.id)
                .Member("isSubdeck", false)
                .Member("name", d.name)
                .Member("nativeName", d.nativeName)
                .Member("type", d.type)
                .EndObject();
        }
    };
}

auto SubdecksJson(std::vector<CatalogueStore::Subdeck> subdecks) {
    return [subdecks = std::move(subdecks)](JsonWriter& out) {
        for (const auto& s : subdecks) {
            out.BeginObject()
                .Member("id", s.id)
                .Member("title", s.title)
                .Member("word_count", s.word_count)
                .EndObject();
        }
    };
}

}  // namespace

const GameApi::Route GameApi::ROUTES[] = {
    {"GET", "/game/check_token.json", nullptr, &GameApi::CheckToken, Kind::Plain},
    {"POST", "/game/forgotten", nullptr, &GameApi::Forgotten, Kind::Plain},
    {"GET", "/game/profile.json", nullptr, &GameApi::Profile, Kind::Plain},
    {"GET", "/game/userdecks.json", nullptr, &GameApi::LibraryDecks, Kind::List},
    {"GET", "/game/userdecks/", ".json", &GameApi::LibraryDeck, Kind::List},
    {"POST", "/game/userdecks/", "", &GameApi::AddLibraryDeck, Kind::Plain},
    {"GET", "/game/decks.json", nullptr, &GameApi::CatalogueDecks, Kind::List},
    {"GET", "/game/decks/", ".json", &GameApi::CatalogueDeck, Kind::List},
    {"GET", "/game/subdecks/", "/groups.json", &GameApi::SubdeckGroups, Kind::List},
    {"GET", "/game/groups/", "/words.json", &GameApi::GroupWords, Kind::List},
    {"GET", "/game/words.json", nullptr, &GameApi::CollectionWords, Kind::List},
    {"GET", "/game/subdecks/", "/words.json", &GameApi::SubdeckWords, Kind::List},
    {"POST", "/game/groups/", "/update_score", &GameApi::UpdateScore, Kind::Plain},
    {"POST", "/game/played", nullptr, &GameApi::Played, Kind::Plain},
    {"POST", "/game/reviews", nullptr, &GameApi::ReportReviews, Kind::List},
    {"GET", "/game/reviews/due.json", nullptr, &GameApi::DueWords, Kind::List},
    {"GET", "/game/reviews.json", nullptr, &GameApi::ReviewCounts, Kind::Plain},
    {"GET", "/covers/", ".png", &GameApi::Cover, Kind::Plain},
    {"GET", "/healthz", nullptr, &GameApi::Health, Kind::Plain},
    {"GET", "/terms", nullptr, &GameApi::Terms, Kind::Plain},
    {"GET", "/privacy", nullptr, &GameApi::Privacy, Kind::Plain},
};

GameApi::GameApi(Database& database, Settings settings, PasswordPool& passwords)
    : settings(std::move(settings)),
      database(database),
      passwords(passwords),
      resetClients(this->settings.resetsPerClient),
      accounts(database, this->settings.tokens, this->settings.throttle),
      // Catalogue reads are kept only where every import is announced to this server.
      catalogue(database, database.WatchCatalogue() ? &catalogueCache : nullptr),
      streaks(database),
      reviews(database),
      pages(this->settings.pagesDir) {}

// Milliseconds are for the login throttle; Now() divides them down to the seconds used for tokens,
// streaks and pruning.
int64_t GameApi::NowMs() const {
    if (settings.clockMs) return settings.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Statuses without a code of their own fall into two groups: a 405 gets MALFORMED, a 500 gets
// INTERNAL. Here the HTTP status and the one in the body are the same.
HttpResponse GameApi::Refusal(int httpStatus) {
    if (httpStatus == 503) return Busy();
    const char* code = httpStatus == 404   ? NOT_FOUND
                       : httpStatus == 413 ? TOO_LARGE
                       : httpStatus == 431 ? HEADERS_TOO_LARGE
                       : httpStatus < 500  ? MALFORMED
                                           : INTERNAL;
    return Send(Outcome(false, httpStatus, code), httpStatus);
}

void GameApi::Handle(const HttpRequest& req, Reply reply) {
    // Kept outside the try so that the catch knows which shape the matched route's reader expects;
    // it stays false until a route matches.
    bool list = false;
    try {
        if (req.method == "POST" && req.path == "/game/login_api_user.json")
            return Login(req, std::move(reply));
        if (req.method == "POST" && req.path == "/game/new_account") return NewAccount(req, std::move(reply));
        for (const Route& route : ROUTES) {
            std::optional<int64_t> id;
            // A wrong method on a known path is just another mismatch, so it ends in the 404
            // below.
            if (req.method != route.method || !MatchId(req.path, route.prefix, route.suffix, id)) continue;
            list = route.kind == Kind::List;
            // Query values are text; bytes that are not UTF-8 are a malformed request.
            if (!req.queryIsText) {
                // Checked only after a route has matched, because the refusal has to take that
                // route's shape.
                Outcome refused = Failed(400, MALFORMED);
                return reply(list ? SendList(refused, 400) : Send(refused, 400));
            }
            return reply((this->*route.handler)(req, id));
        }
        reply(Refusal(404));
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets the bare INTERNAL code.
        Log::Error("internal error on " + req.path + ": " + e.what());
        Outcome failed = Failed(500, INTERNAL);
        reply(list ? SendList(failed, 500) : Send(failed, 500));
    }
}

void GameApi::OnPasswordPool(const HttpRequest& req, Reply reply, std::function<HttpResponse()> job) {
    auto shared = std::make_shared<Reply>(std::move(reply));
    bool queued = passwords.Submit([shared, path = req.path, gone = req.gone, job = std::move(job)] {
        // Nobody waits for this answer: the check would only delay the ones queued behind it.
        if (gone && gone->load()) {
            Log::Info("dropped a queued password check on " + path + ": its client has gone");
            return;
        }
        HttpResponse res;
        try {
            res = job();
        } catch (const std::exception& e) {
            Log::Error("internal error on " + path + ": " + e.what());
            res = Send(Failed(500, INTERNAL), 500);
        }
        (*shared)(std::move(res));
    });
    if (!queued) {
        Log::Warn("busy: every password check is taken and the queue is full (" + req.path + ")");
        (*shared)(Busy());
    }
}

std::optional<int64_t> GameApi::Player(const HttpRequest& req) {
    // The game sends the token itself as the header's value, with no scheme word.
    std::string_view token = req.Header("Authorization");
    // An empty or oversized header is turned away before the store is asked; 256 bytes is still
    // accepted, 257 is not.
    if (token.empty() || token.size() > MAX_LOGIN_TOKEN_BYTES) return std::nullopt;
    return accounts.PlayerForToken(token, Now());
}

std::optional<int64_t> GameApi::InPlayersLibrary(std::optional<int64_t> id, int64_t player,
                                                 bool (CatalogueStore::*inLibrary)(int64_t, int64_t)) {
    // A missing id and one outside the player's library give the same nullopt, so callers answer
    // 404 for both and do not reveal which ids exist. The member function is called with the
    // player first, then the id.
    if (!id || !(catalogue.*inLibrary)(player, *id)) return std::nullopt;
    return id;
}

std::string GameApi::CoverUrl(int64_t deckId) const {
    // For deck 7 the address ends in "/covers/7.png", which the Cover route takes apart again.
    // That route matches only paths starting with "/covers/", so a prefix in publicBase must be
    // gone by the time Handle sees the request.
    return "//" + settings.publicBase + "/covers/" + std::to_string(deckId) + ".png";
}

HttpResponse GameApi::CheckToken(const HttpRequest& req, std::optional<int64_t>) {
    // Like the other token checks here, a refusal is HTTP 200 with status 401 in the body.
    return Send(Player(req) ? OK : Failed(401, NOT_LOGGED_IN));
}

void GameApi::Login(const HttpRequest& req, Reply reply) {
    // The app token comes in "HTTP_AUTHORIZATION". Proxies and some HTTP stacks drop header names
    // with an underscore, so "Authorization" carrying the same value is taken as well; both are
    // always compared, in constant time.
    std::string expected = "Bearer " + settings.api_token;
    bool named = Secrets::ConstantTimeEquals(req.Header("HTTP_AUTHORIZATION"), expected);
    bool plain = Secrets::ConstantTimeEquals(req.Header("Authorization"), expected);
    if (!(named || plain)) {
        Log::Warn("login refused: missing or wrong app token");
        return reply(Send(Failed(403, APP_TOKEN_REFUSED)));
    }
    // Everything from here may wait: on the database's write lock (the failure count) or on the
    // password check. None of it runs on the thread that reads requests, nor does reading the
    // body, which may be large.
    OnPasswordPool(req, std::move(reply), [this, body = req.body, client = req.client] {
        auto fields = RequestBodies::ReadLogin(body);
        if (!fields) return Send(Failed(400, MALFORMED), 400);
        std::string email = EmailAddress::Normalise(fields->email);
        const std::string& password = fields->password;
        auto credentials = email.empty() ? std::nullopt : accounts.FindByEmail(email);
        if (!credentials) {
            // The same cost as a real check, so timing does not tell which addresses exist.
            Secrets::BurnPasswordCheck(password);
            return Send(Failed(200, LOGIN_FAILED));
        }
        int64_t player = credentials->id;
        auto attempt = accounts.ReserveLoginAttempt(player, client, NowMs());
        if (!attempt.reserved) {
            Log::Warn("login refused without a password check: player " + std::to_string(player) + " from " +
                      client + " has " + std::to_string(attempt.failures) + " failed logins; next check in " +
                      std::to_string((attempt.waitMs + 999) / 1000) + " s");
            // Refused, yet as slow as a check: timing does not tell a held-back account from a
            // missing one.
            Secrets::BurnPasswordCheck(password);
            return Send(Failed(200, LOGIN_FAILED));
        }
        if (!Secrets::VerifyPassword(credentials->password_hash, password)) {
            Log::Info("login failed for player " + std::to_string(player) + " from " + client);
            return Send(Failed(200, LOGIN_FAILED));
        }
        accounts.ForgiveLoginAttempts(player, client);
        int64_t now = Now();
        std::string token = accounts.IssueToken(player, now);
        PruneNowAndThen(now);
        return Send(OK, 200, {token});
    });
}

void GameApi::PruneNowAndThen(int64_t now) {
    int64_t last = lastPrune.load();
    // Several pool threads can get here at once. The exchange succeeds for only one of those that
    // read the same `last`, and the others return without pruning. As lastPrune starts at 0, the
    // first login after a start prunes under a normal clock.
    if (now - last < PRUNE_EVERY_SECONDS || !lastPrune.compare_exchange_strong(last, now)) return;
    accounts.Prune(now);
}

void GameApi::NewAccount(const HttpRequest& req, Reply reply) {
    std::string email = EmailAddress::Normalise(RequestBodies::FormField(req, "email"));
    std::string password = RequestBodies::FormField(req, "password");
    if (!AccountRules::IsValidEmail(email) || !AccountRules::IsAcceptablePassword(password)) {
        return reply(Send(Failed(200, ACCOUNT_REFUSED)));
    }
    OnPasswordPool(req, std::move(reply), [this, email, password] {
        auto hash = Secrets::HashPassword(password);
        if (!hash) throw std::runtime_error("password hashing failed");
        int64_t now = Now();
        auto id = accounts.CreatePlayer(email, *hash, now);
        if (!id) return Send(Failed(200, ACCOUNT_REFUSED));
        Log::Info("new player " + std::to_string(*id));
        return Send(OK, 200, {accounts.IssueToken(*id, now)});
    });
}

HttpResponse GameApi::Forgotten(const HttpRequest& req, std::optional<int64_t>) {
    std::string email = EmailAddress::Normalise(RequestBodies::FormField(req, "email"));
    if (!AccountRules::IsValidEmail(email)) return Send(Failed(200, RESET_REFUSED));
    // A client that asks too often is held back before the database is asked anything.
    std::string key = RateLimiter::ClientKey(req.client);
    if (!resetClients.Allow(key, NowMs())) {
        HttpResponse res = Send(Failed(429, TOO_MANY), 429);
        res.headers.emplace_back("Retry-After",
                                 std::to_string((resetClients.WaitMs(key, NowMs()) + 999) / 1000));
        return res;
    }
    // The same answer whether or not the account exists; the operator sees the request in
    // `users` and sets a password with `passwd`.
    if (accounts.RecordResetRequest(email, Now(), settings.resetEverySeconds))
        Log::Info("password reset requested (see `users`)");
    return Send(OK);
}

HttpResponse GameApi::Profile(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return Send(Failed(401, NOT_LOGGED_IN));
    // A zone that is not an offset is no reason to refuse the profile: the latest play's is used.
    bool invalid = false;
    auto offset = OffsetOf(req, invalid);
    // The empty first member keeps auth_token out of the answer; the counts fill decks and words.
    return Send(OK, 200, {{}, catalogue.LibraryCounts(*player), streaks.Current(*player, Now(), offset)});
}

HttpResponse GameApi::LibraryDecks(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    // The page size comes from the settings; the request chooses only the page number.
    auto decks = catalogue.LibraryDecks(*player, PageOf(req, settings.pageSize));
    return SendList(OK, DecksJson(std::move(decks), [this](int64_t id) { return CoverUrl(id); }));
}

HttpResponse GameApi::LibraryDeck(const HttpRequest& req, std::optional<int64_t> deck) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    // A deck that exists but is not in this player's library is a 404 here, while CatalogueDeck
    // shows it.
    if (!deck || !catalogue.InLibrary(*player, *deck)) return SendList(Failed(404, NOT_FOUND));
    return SendList(OK, SubdecksJson(catalogue.Subdecks(*deck)));
}

HttpResponse GameApi::AddLibraryDeck(const HttpRequest& req, std::optional<int64_t> deck) {
    // The login is checked before the deck, so without a valid token every id gets the same 401.
    auto player = Player(req);
    if (!player) return Send(Failed(401, NOT_LOGGED_IN));
    // Adding a deck that is there already changes nothing and answers the same.
    if (!deck || !catalogue.AddToLibrary(*player, *deck, Now())) return Send(Failed(404, NOT_FOUND));
    return Send(OK);
}

HttpResponse GameApi::CatalogueDecks(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    // A missing filter is passed on as empty text, exactly like one that is present but empty.
    auto categories = DeckImporter::SplitCategories(req.Query("categories").value_or(""));
    auto decks = catalogue.CatalogueDecks(categories, req.Query("search").value_or(""),
                                          PageOf(req, settings.pageSize));
    return SendList(OK, DecksJson(std::move(decks), [this](int64_t id) { return CoverUrl(id); }));
}

HttpResponse GameApi::CatalogueDeck(const HttpRequest& req, std::optional<int64_t> deck) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    // Existence is enough here: a player can look into a deck before adding it to the library.
    if (!deck || !catalogue.DeckExists(*deck)) return SendList(Failed(404, NOT_FOUND));
    return SendList(OK, SubdecksJson(catalogue.Subdecks(*deck)));
}

HttpResponse GameApi::SubdeckGroups(const HttpRequest& req, std::optional<int64_t> id) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    auto subdeck = InPlayersLibrary(id, *player, &CatalogueStore::SubdeckInLibrary);
    if (!subdeck) return SendList(Failed(404, NOT_FOUND));
    auto groups = catalogue.Groups(*subdeck, *player);
    // Holding `groups` by reference works because SendList runs the lambda before it returns. The
    // player was passed to Groups as well, so the scores belong to this request's player.
    return SendList(OK, [&groups](JsonWriter& out) {
        for (const auto& g : groups)
            out.BeginObject()
                .Member("id", g.id)
                .Member("score", g.score)
                .Member("word_count", g.word_count)
                .EndObject();
    });
}

HttpResponse GameApi::GroupWords(const HttpRequest& req, std::optional<int64_t> id) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    auto group = InPlayersLibrary(id, *player, &CatalogueStore::GroupInLibrary);
    if (!group) return SendList(Failed(404, NOT_FOUND));
    return SendList(OK, WordsJson(catalogue.GroupWords(*group)));
}

HttpResponse GameApi::CollectionWords(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    // The request cannot choose how many words are asked for; that is settings.randomWords, 40 by
    // default.
    return SendList(OK, WordsJson(catalogue.RandomLibraryWords(*player, settings.randomWords)));
}

HttpResponse GameApi::SubdeckWords(const HttpRequest& req, std::optional<int64_t> id) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    auto subdeck = InPlayersLibrary(id, *player, &CatalogueStore::SubdeckInLibrary);
    if (!subdeck) return SendList(Failed(404, NOT_FOUND));
    return SendList(OK, WordsJson(catalogue.SubdeckWords(*subdeck)));
}

HttpResponse GameApi::UpdateScore(const HttpRequest& req, std::optional<int64_t> id) {
    auto player = Player(req);
    if (!player) return Send(Failed(401, NOT_LOGGED_IN));
    std::string text = RequestBodies::FormField(req, "score");
    int32_t score = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || score < 0) {
        return Send(Failed(400, MALFORMED), 400);
    }
    auto group = InPlayersLibrary(id, *player, &CatalogueStore::GroupInLibrary);
    if (!group) return Send(Failed(404, NOT_FOUND));
    catalogue.SaveBestScore(*player, *group, score);
    // The score is what matters here: a zone that is not an offset counts the day in UTC, and a
    // date out of range counts no day.
    bool invalid = false;
    int offset = OffsetOf(req, invalid).value_or(0);
    if (auto day = PlayedDay(req, Now(), offset)) streaks.RecordPlay(*player, *day, offset);
    return Send(OK);
}

HttpResponse GameApi::Played(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return Send(Failed(401, NOT_LOGGED_IN));
    bool invalid = false;
    auto offset = OffsetOf(req, invalid);
    if (invalid) return Send(Failed(400, MALFORMED), 400);
    auto day = PlayedDay(req, Now(), offset.value_or(0));
    if (!day) return Send(Failed(422, DAY_OUT_OF_RANGE), 422);
    streaks.RecordPlay(*player, *day, offset.value_or(0));
    return Send(OK);
}

HttpResponse GameApi::ReportReviews(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    auto report = ReviewReport::Read(req.body);
    bool invalid = false;
    auto headerOffset = OffsetOf(req, invalid);
    if (!report || invalid) return SendList(Failed(400, MALFORMED), 400);
    const int offset = report->utcOffset.value_or(headerOffset.value_or(0));
    // The game's own date, so a report sent late counts the day it was played; never a day
    // still to come, nor one older than a day played may be.
    const int64_t today = LocalDay::At(Now(), offset);
    if (report->day > today || report->day < today - PLAYED_DAYS_BACK)
        return SendList(Failed(422, DAY_OUT_OF_RANGE), 422);
    auto states = reviews.Record(*player, report->report, report->day, report->words);
    return SendList(OK, [&states](JsonWriter& out) {
        for (const auto& word : states)
            out.BeginObject()
                .Member("due", ReviewReport::FormatDay(word.state.dueDay))
                .Member("id", word.wordId)
                .Member("interval", word.state.intervalDays)
                .EndObject();
    });
}

namespace {
// The player's today: the zone in the header "UTC-Offset" (or the query's "utc_offset"), UTC
// without one; nothing when it is not an offset.
std::optional<int64_t> TodayOf(const HttpRequest& req, int64_t now) {
    bool invalid = false;
    auto offset = OffsetOf(req, invalid);
    if (invalid) return std::nullopt;
    return LocalDay::At(now, offset.value_or(0));
}
}  // namespace

HttpResponse GameApi::DueWords(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return SendList(Failed(401, NOT_LOGGED_IN));
    auto today = TodayOf(req, Now());
    if (!today) return SendList(Failed(400, MALFORMED), 400);
    int64_t limit = DUE_WORDS_DEFAULT;
    if (auto text = req.Query("limit")) {
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
        if (ec != std::errc() || end != text->data() + text->size() || limit < 1) limit = DUE_WORDS_DEFAULT;
        limit = std::min(limit, DUE_WORDS_MOST);
    }
    return SendList(OK, WordsJson(reviews.Due(*player, *today, limit)));
}

HttpResponse GameApi::ReviewCounts(const HttpRequest& req, std::optional<int64_t>) {
    auto player = Player(req);
    if (!player) return Send(Failed(401, NOT_LOGGED_IN));
    auto today = TodayOf(req, Now());
    if (!today) return Send(Failed(400, MALFORMED), 400);
    auto [all, decks] = reviews.Totals(*player, *today);
    JsonWriter out;
    out.BeginObject().Key("auth");
    WriteAuth(out, OK);
    out.Key("decks").BeginArray();
    for (const auto& deck : decks)
        out.BeginObject()
            .Member("due", deck.counts.due)
            .Member("id", deck.deckId)
            .Member("learned", deck.counts.learned)
            .Member("seen", deck.counts.seen)
            .EndObject();
    out.EndArray()
        .Member("due", all.due)
        .Member("learned", all.learned)
        .Member("seen", all.seen)
        .Member("today", ReviewReport::FormatDay(*today))
        .EndObject();
    return Send(out.Take());
}

HttpResponse GameApi::Cover(const HttpRequest&, std::optional<int64_t> deck) {
    // No token is asked for. A missing id and a deck without a picture both give a real HTTP 404,
    // with a JSON body.
    auto picture = deck ? catalogue.Cover(*deck) : std::nullopt;
    if (!picture) return Send(Failed(404, NOT_FOUND), 404);
    HttpResponse res;
    res.contentType = "image/png";
    res.body.assign(picture->begin(), picture->end());
    // Caches may keep the picture for an hour, so a replaced cover can go on showing the old one
    // for that long.
    res.headers.emplace_back("Cache-Control", "public, max-age=3600");
    return res;
}

HttpResponse GameApi::Health(const HttpRequest&, std::optional<int64_t>) {
    // A real query, on a connection known to be alive, with a deadline well inside a load
    // balancer's check: a database that is down or stalled takes the replica out promptly.
    if (database.Answers(HEALTH_DEADLINE)) return Send(OK);
    return Send(Failed(503, INTERNAL), 503);
}

namespace {
HttpResponse HtmlPage(std::string html) {
    HttpResponse res;
    res.contentType = "text/html; charset=utf-8";
    res.body = std::move(html);
    // An operator's replaced page shows at the next look.
    res.headers.emplace_back("Cache-Control", "no-cache");
    return res;
}
}  // namespace

HttpResponse GameApi::Terms(const HttpRequest&, std::optional<int64_t>) {
    return HtmlPage(pages.Terms());
}

HttpResponse GameApi::Privacy(const HttpRequest&, std::optional<int64_t>) {
    return HtmlPage(pages.Privacy());
}

}  // namespace kanafall::server
