#include "GameApi.h"

#include <charconv>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>

#include "AccountRules.h"
#include "DeckImporter.h"
#include "Log.h"
#include "Secrets.h"

namespace kanafall::server {

namespace {

using nlohmann::json;

constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
constexpr size_t MAX_LOGIN_TOKEN_BYTES = 256;
constexpr int64_t MAX_PAGE = 1000000;

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

json Outcome(bool success, int status, const std::string& error = "") {
    return json{{"success", success}, {"error", error}, {"status", status}};
}

json Ok() {
    return Outcome(true, 200);
}

void Send(httplib::Response& res, const json& body, int httpStatus = 200) {
    res.status = httpStatus;
    res.set_content(body.dump(), JSON_TYPE);
}

void SendList(httplib::Response& res, const json& auth, json data = json::array()) {
    Send(res, json{{"auth", auth}, {"data", std::move(data)}});
}

// Ids in paths are 32-bit signed decimals; anything else names nothing.
std::optional<int64_t> PathId(const httplib::Request& req) {
    if (req.matches.size() < 2) return std::nullopt;
    std::string text = req.matches[1].str();
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

CatalogueStore::Page PageOf(const httplib::Request& req, int64_t pageSize) {
    CatalogueStore::Page page{1, pageSize};
    if (!req.has_param("page")) return page;
    std::string text = req.get_param_value("page");
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= MAX_PAGE)
        page.number = value;
    return page;
}

json WordsJson(const std::vector<CatalogueStore::Word>& words) {
    json data = json::array();
    for (const auto& w : words) {
        data.push_back(
            {{"id", w.id}, {"meaning", w.meaning}, {"kana", w.kana}, {"kanji", w.kanji}, {"inPlay", false}});
    }
    return data;
}

json SubdecksJson(const std::vector<CatalogueStore::Subdeck>& subdecks) {
    json data = json::array();
    for (const auto& s : subdecks)
        data.push_back({{"id", s.id}, {"word_count", s.word_count}, {"title", s.title}});
    return data;
}

std::string Param(const httplib::Request& req, const char* name) {
    return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// A field of a form body (account creation, reset, score). The game sends URL-encoded forms;
// multipart forms and URL-encoded bodies without a Content-Type are read the same way, since
// HTTP libraries differ in what they call a form. httplib has already capped the body.
std::string FormField(const httplib::Request& req, const char* name) {
    if (req.has_param(name)) return req.get_param_value(name);
    if (req.is_multipart_form_data()) return req.has_file(name) ? req.get_file_value(name).content : "";
    if (req.has_header("Content-Type") || req.body.empty()) return "";
    httplib::Params fields;
    httplib::detail::parse_query_text(req.body, fields);
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// Phone keyboards add a space after a completed address; it is never part of one.
std::string Email(std::string text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

GameApi::GameApi(Database& database, Settings settings)
    : database(database), settings(std::move(settings)), accounts(database), catalogue(database) {}

void GameApi::Register(httplib::Server& server) {
    server.Get("/game/check_token.json", Guard(&GameApi::CheckToken, false));
    server.Post("/game/login_api_user.json", Guard(&GameApi::Login, false));
    server.Post("/game/new_account", Guard(&GameApi::NewAccount, false));
    server.Post("/game/forgotten", Guard(&GameApi::Forgotten, false));
    server.Get("/game/profile.json", Guard(&GameApi::Profile, false));
    server.Get("/game/userdecks.json", Guard(&GameApi::LibraryDecks, true));
    server.Get(R"(/game/userdecks/(-?\d+)\.json)", Guard(&GameApi::LibraryDeck, true));
    server.Get("/game/decks.json", Guard(&GameApi::CatalogueDecks, true));
    server.Get(R"(/game/decks/(-?\d+)\.json)", Guard(&GameApi::CatalogueDeck, true));
    server.Get(R"(/game/subdecks/(-?\d+)/groups\.json)", Guard(&GameApi::SubdeckGroups, true));
    server.Get(R"(/game/groups/(-?\d+)/words\.json)", Guard(&GameApi::GroupWords, true));
    server.Get("/game/words.json", Guard(&GameApi::CollectionWords, true));
    server.Get(R"(/game/subdecks/(-?\d+)/words\.json)", Guard(&GameApi::SubdeckWords, true));
    server.Post(R"(/game/groups/(-?\d+)/update_score)", Guard(&GameApi::UpdateScore, false));
    server.Get(R"(/covers/(-?\d+)\.png)", Guard(&GameApi::Cover, false));

    // Answers httplib makes itself (no route, body too large, bad framing) also carry a body the
    // game can read.
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const char* code = res.status == 404   ? NOT_FOUND
                           : res.status == 413 ? TOO_LARGE
                           : res.status < 500  ? MALFORMED
                                               : INTERNAL;
        res.set_content(Outcome(false, res.status, code).dump(), JSON_TYPE);
    });
}

httplib::Server::Handler GameApi::Guard(Handler handler, bool list) {
    return [this, handler, list](const httplib::Request& req, httplib::Response& res) {
        try {
            (this->*handler)(req, res);
        } catch (const std::exception& e) {
            Log::Error(std::string("internal error on ") + req.path + ": " + e.what());
            json failed = Outcome(false, 500, INTERNAL);
            res.headers.clear();
            if (list) {
                Send(res, json{{"auth", failed}, {"data", json::array()}}, 500);
            } else {
                Send(res, failed, 500);
            }
        }
    };
}

std::optional<int64_t> GameApi::Player(const httplib::Request& req) {
    // The game sends the token itself as the header's value, with no scheme word.
    std::string token = req.get_header_value("Authorization");
    if (token.empty() || token.size() > MAX_LOGIN_TOKEN_BYTES) return std::nullopt;
    return accounts.PlayerForToken(token);
}

std::optional<int64_t> GameApi::InPlayersLibrary(const httplib::Request& req, int64_t player,
                                                 std::optional<int64_t> (CatalogueStore::*deckOf)(int64_t)) {
    auto id = PathId(req);
    auto deck = id ? (catalogue.*deckOf)(*id) : std::nullopt;
    if (!deck || !catalogue.InLibrary(player, *deck)) return std::nullopt;
    return id;
}

std::string GameApi::CoverUrl(int64_t deckId) const {
    return "//" + settings.publicBase + "/covers/" + std::to_string(deckId) + ".png";
}

void GameApi::CheckToken(const httplib::Request& req, httplib::Response& res) {
    Send(res, Player(req) ? Ok() : Outcome(false, 401, NOT_LOGGED_IN));
}

void GameApi::Login(const httplib::Request& req, httplib::Response& res) {
    // The app token comes in "HTTP_AUTHORIZATION". Proxies and some HTTP stacks drop header names
    // with an underscore, so "Authorization" carrying the same value is taken as well; both are
    // always compared, in constant time.
    std::string expected = "Bearer " + settings.api_token;
    bool named = Secrets::ConstantTimeEquals(req.get_header_value("HTTP_AUTHORIZATION"), expected);
    bool plain = Secrets::ConstantTimeEquals(req.get_header_value("Authorization"), expected);
    if (!(named || plain)) {
        Log::Warn("login refused: missing or wrong app token");
        Send(res, Outcome(false, 403, APP_TOKEN_REFUSED));
        return;
    }
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) {
        Send(res, Outcome(false, 400, MALFORMED), 400);
        return;
    }
    auto text = [&](const char* name) {
        auto it = body.find(name);
        return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string email = Email(text("email"));
    std::string password = text("password");
    auto credentials = email.empty() ? std::nullopt : accounts.FindByEmail(email);
    if (!credentials) {
        Secrets::BurnPasswordCheck(password);
        Send(res, Outcome(false, 200, LOGIN_FAILED));
        return;
    }
    int64_t now = Now();
    auto attempt = accounts.ReserveLoginAttempt(credentials->id, now, now - settings.failedLoginWindowSeconds,
                                                settings.maxFailedLogins);
    if (!attempt) {
        Log::Warn("login refused: player " + std::to_string(credentials->id) + " reached " +
                  std::to_string(settings.maxFailedLogins) + " failed logins within the hour");
        Send(res, Outcome(false, 200, LOGIN_FAILED));
        return;
    }
    if (!Secrets::VerifyPassword(credentials->password_hash, password)) {
        Log::Info("login failed for player " + std::to_string(credentials->id));
        Send(res, Outcome(false, 200, LOGIN_FAILED));
        return;
    }
    accounts.ForgiveLoginAttempt(*attempt);
    json answer = Ok();
    answer["auth_token"] = accounts.IssueToken(credentials->id, now);
    Send(res, answer);
}

void GameApi::NewAccount(const httplib::Request& req, httplib::Response& res) {
    std::string email = Email(FormField(req, "email"));
    std::string password = FormField(req, "password");
    if (!AccountRules::IsValidEmail(email) || !AccountRules::IsAcceptablePassword(password)) {
        Send(res, Outcome(false, 200, ACCOUNT_REFUSED));
        return;
    }
    auto hash = Secrets::HashPassword(password);
    if (!hash) throw std::runtime_error("password hashing failed");
    int64_t now = Now();
    auto id = accounts.CreatePlayer(email, *hash, now);
    if (!id) {
        Send(res, Outcome(false, 200, ACCOUNT_REFUSED));
        return;
    }
    Log::Info("new player " + std::to_string(*id));
    json answer = Ok();
    answer["auth_token"] = accounts.IssueToken(*id, now);
    Send(res, answer);
}

void GameApi::Forgotten(const httplib::Request& req, httplib::Response& res) {
    std::string email = Email(FormField(req, "email"));
    if (!AccountRules::IsValidEmail(email)) {
        Send(res, Outcome(false, 200, RESET_REFUSED));
        return;
    }
    // The same answer whether or not the account exists; the operator sees the request in
    // `users` and sets a password with `passwd`.
    if (accounts.RecordResetRequest(email, Now())) Log::Info("password reset requested (see `users`)");
    Send(res, Ok());
}

void GameApi::Profile(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) {
        Send(res, Outcome(false, 401, NOT_LOGGED_IN));
        return;
    }
    auto [decks, words] = catalogue.LibraryCounts(*player);
    json answer = Ok();
    answer["decks"] = decks;
    answer["words"] = words;
    Send(res, answer);
}

namespace {

json DecksJson(const std::vector<CatalogueStore::Deck>& decks,
               const std::function<std::string(int64_t)>& cover) {
    json data = json::array();
    for (const auto& d : decks) {
        data.push_back({{"id", d.id},
                        {"count", d.count},
                        {"name", d.name},
                        {"nativeName", d.nativeName},
                        {"author", d.author},
                        {"type", d.type},
                        {"cover_url", cover(d.id)},
                        {"isSubdeck", false}});
    }
    return data;
}

}  // namespace

void GameApi::LibraryDecks(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto decks = catalogue.LibraryDecks(*player, PageOf(req, settings.pageSize));
    SendList(res, Ok(), DecksJson(decks, [this](int64_t id) { return CoverUrl(id); }));
}

void GameApi::LibraryDeck(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto deck = PathId(req);
    if (!deck || !catalogue.InLibrary(*player, *deck)) return SendList(res, Outcome(false, 404, NOT_FOUND));
    SendList(res, Ok(), SubdecksJson(catalogue.Subdecks(*deck)));
}

void GameApi::CatalogueDecks(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto categories = DeckImporter::SplitCategories(Param(req, "categories"));
    auto decks = catalogue.CatalogueDecks(categories, Param(req, "search"), PageOf(req, settings.pageSize));
    SendList(res, Ok(), DecksJson(decks, [this](int64_t id) { return CoverUrl(id); }));
}

void GameApi::CatalogueDeck(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto deck = PathId(req);
    if (!deck || !catalogue.DeckExists(*deck)) return SendList(res, Outcome(false, 404, NOT_FOUND));
    SendList(res, Ok(), SubdecksJson(catalogue.Subdecks(*deck)));
}

void GameApi::SubdeckGroups(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto subdeck = InPlayersLibrary(req, *player, &CatalogueStore::DeckOfSubdeck);
    if (!subdeck) return SendList(res, Outcome(false, 404, NOT_FOUND));
    json data = json::array();
    for (const auto& g : catalogue.Groups(*subdeck, *player)) {
        data.push_back({{"id", g.id}, {"score", g.score}, {"word_count", g.word_count}});
    }
    SendList(res, Ok(), std::move(data));
}

void GameApi::GroupWords(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto group = InPlayersLibrary(req, *player, &CatalogueStore::DeckOfGroup);
    if (!group) return SendList(res, Outcome(false, 404, NOT_FOUND));
    SendList(res, Ok(), WordsJson(catalogue.GroupWords(*group)));
}

void GameApi::CollectionWords(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    SendList(res, Ok(), WordsJson(catalogue.RandomLibraryWords(*player, settings.randomWords)));
}

void GameApi::SubdeckWords(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return SendList(res, Outcome(false, 401, NOT_LOGGED_IN));
    auto subdeck = InPlayersLibrary(req, *player, &CatalogueStore::DeckOfSubdeck);
    if (!subdeck) return SendList(res, Outcome(false, 404, NOT_FOUND));
    SendList(res, Ok(), WordsJson(catalogue.SubdeckWords(*subdeck)));
}

void GameApi::UpdateScore(const httplib::Request& req, httplib::Response& res) {
    auto player = Player(req);
    if (!player) return Send(res, Outcome(false, 401, NOT_LOGGED_IN));
    std::string text = FormField(req, "score");
    int32_t score = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), score);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || score < 0) {
        return Send(res, Outcome(false, 400, MALFORMED), 400);
    }
    auto group = InPlayersLibrary(req, *player, &CatalogueStore::DeckOfGroup);
    if (!group) return Send(res, Outcome(false, 404, NOT_FOUND));
    catalogue.SaveBestScore(*player, *group, score);
    Send(res, Ok());
}

void GameApi::Cover(const httplib::Request& req, httplib::Response& res) {
    auto deck = PathId(req);
    auto picture = deck ? catalogue.Cover(*deck) : std::nullopt;
    if (!picture) {
        Send(res, Outcome(false, 404, NOT_FOUND), 404);
        return;
    }
    res.status = 200;
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_content(std::string(picture->begin(), picture->end()), "image/png");
}

}  // namespace kanafall::server
