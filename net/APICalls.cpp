#include "net/APICalls.h"

#include <algorithm>

#include "audio/MusicManager.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/AccountForm.h"
#include "net/GroupDetail.h"
#include "net/JsonHelper.h"
#include "net/Loader.h"
#include "net/SaveAnswer.h"
#include "net/ScoreQueue.h"
#include "net/WordDetail.h"
#include "net/WordListCache.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/HttpAwait.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/System.h"
#include "platform/core/Value.h"
#include "platform/core/ui/TextInput.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

namespace {

// What a body gives: nothing (a failed connection), a record, or text that is not JSON.
struct BodyRead {
    bool readable = true;
    std::optional<AuthResponse> record;
};

// Account and score answers: the record is the whole body.
BodyRead ReadRecord(const std::string& body) {
    if (body.empty()) return {};
    auto record = kf::JsonRecord::Read<AuthResponse>(body);
    if (!record) return {false, std::nullopt};
    return {true, record};
}

// List answers: the record is the body's "auth" member.
BodyRead ReadListRecord(const std::string& body) {
    if (body.empty()) return {};
    auto record = JsonHelper::AuthFromJson(body);
    if (!record) return {false, std::nullopt};
    return {true, record};
}

// A failed connection reads as an empty body; its reason is for the developer only, except a
// refused certificate, which is not the player's network and says so in the error log.
std::string BodyOf(const kf::HttpResponse& response) {
    if (response.certificateUntrusted) {
        kf::Log::Error("Request failed, the server's certificate was not trusted: " + response.error);
        return {};
    }
    if (response.connectionError) {
        kf::Log::Info("Request failed: " + response.error);
        return {};
    }
    return response.body;
}

std::string DetailOf(const kf::HttpResponse& response) {
    if (response.certificateUntrusted) return APICalls::CERTIFICATE_DETAIL;
    if (response.stopped) return APICalls::STOPPED_DETAIL;
    return {};
}

bool Succeeded(const std::optional<AuthResponse>& record) {
    return record && record->success;
}

bool LoginEnded(const std::optional<AuthResponse>& record) {
    return record && record->status == 401;
}

// Every request goes with a Content-Length: small bodies gain nothing from chunking, and some
// proxies refuse it.
kf::HttpRequest Plain(kf::HttpRequest request) {
    request.chunkedTransfer = false;
    return request;
}

// The server is there again: queued score saves can go.
bool ServerAnswered(const kf::HttpResponse& response) {
    return !response.connectionError && response.status >= 200 && response.status < 300;
}

void LogSaveFailure(int groupId, int score) {
    kf::Log::Error("Error saving score: group: " + std::to_string(groupId) +
                   " score: " + std::to_string(score) + "email: " + PlayerPrefsManager::GetPlayerEmail());
}

void LogDayFailure(const kf::HttpResponse& response) {
    const auto record = response.connectionError || response.body.empty()
                            ? std::nullopt
                            : kf::JsonRecord::Read<AuthResponse>(response.body);
    kf::Log::Error("Error recording the day played: " +
                   (record ? "code " + record->error : "no answer read"));
}

// Saves and days out now (sent and not answered), so that the resend leaves them alone.
std::vector<QueuedScore> savesOut;
std::vector<QueuedDay> daysOut;
bool resending = false;

// Marks a save or a day as out for as long as it lives (a routine dropped with its screen ends
// it too).
template <class T>
class Out {
  public:
    Out(std::vector<T>& list, T item) : list(list), item(std::move(item)) { list.push_back(this->item); }
    ~Out() {
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end()) list.erase(it);
    }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

  private:
    std::vector<T>& list;
    T item;
};

bool IsOut(const QueuedScore& save) {
    return std::any_of(savesOut.begin(), savesOut.end(), [&save](const QueuedScore& s) {
        return s.groupId == save.groupId && s.email == save.email && s.score >= save.score;
    });
}

bool IsOut(const QueuedDay& day) {
    return std::find(daysOut.begin(), daysOut.end(), day) != daysOut.end();
}

class Resending {
  public:
    Resending() { resending = true; }
    ~Resending() { resending = false; }
    Resending(const Resending&) = delete;
    Resending& operator=(const Resending&) = delete;
};

// An answer that was not the server's is tried again after 2 s, then 4, 8 ... and then every 64 s
// while the run lasts.
constexpr double FIRST_RETRY_SECONDS = 2.0;
constexpr double MAX_RETRY_SECONDS = 64.0;

template <class T>
std::optional<T> NextToSend(const std::vector<T>& queued, const std::string& email,
                            const std::vector<T>& tried) {
    for (const T& item : queued) {
        if (item.email != email || IsOut(item) || std::find(tried.begin(), tried.end(), item) != tried.end())
            continue;
        return item;
    }
    return std::nullopt;
}

// After the answer to a save or a day sent from the game-over screen: the queue goes at once when
// the server answered, or after a while when the answer was not the server's.
void ResendAfter(kf::Engine& engine, SaveAnswer answer, const kf::HttpResponse& response) {
    if (answer == SaveAnswer::NotStored) {
        APICalls::SendQueuedScores(engine, FIRST_RETRY_SECONDS);
    } else if (ServerAnswered(response)) {
        APICalls::SendQueuedScores(engine);
    }
}

kf::Routine<> ResendQueued(std::filesystem::path dataDir, std::string domain, double wait) {
    Resending running;
    const ScoreQueue queue(dataDir);
    if (wait > 0.0) co_await kf::WaitRealtime(wait);
    double delay = wait > 0.0 ? std::min(wait * 2.0, MAX_RETRY_SECONDS) : FIRST_RETRY_SECONDS;
    // Each save and day once a round, even if its answer could not be written down.
    std::vector<QueuedScore> tried;
    std::vector<QueuedDay> triedDays;
    bool keptBack = false;
    for (;;) {
        // Only under the login of the player who made it: never with no login, never another's.
        const std::string token = PlayerPrefsManager::GetAuthToken();
        if (token.empty() || queue.HasLoginEnded(token)) co_return;
        const std::string email = PlayerPrefsManager::GetPlayerEmail();
        queue.RetryWrite();
        kf::HttpResponse response;
        if (auto save = NextToSend(queue.Saves(), email, tried)) {
            tried.push_back(*save);
            Out out(savesOut, *save);
            response = co_await kf::Http::Send(Plain(APICalls::ScoreSave(
                domain + "/game/groups/" + std::to_string(save->groupId) + "/update_score", *save)));
            // The server is there again: whatever it said, the game is no longer offline.
            if (!response.connectionError) ResponseDetails::offline = false;
            const SaveAnswer answer = ReadSaveAnswer(response);
            if (LeavesQueue(answer)) queue.Answered(*save);
            if (answer != SaveAnswer::Stored && answer != SaveAnswer::NoConnection)
                LogSaveFailure(save->groupId, save->score);
            if (answer == SaveAnswer::NotStored) keptBack = true;
            if (answer == SaveAnswer::LoginEnded) queue.LoginEndedFor(token);
            if (answer == SaveAnswer::NoConnection || answer == SaveAnswer::LoginEnded) {
                // The reason of a failed connection goes to the log as for every request.
                if (answer == SaveAnswer::NoConnection) BodyOf(response);
                co_return;
            }
        } else if (auto day = NextToSend(queue.Days(), email, triedDays)) {
            triedDays.push_back(*day);
            Out out(daysOut, *day);
            response = co_await kf::Http::Send(Plain(APICalls::DayPlayed(domain + "/game/played", *day)));
            if (!response.connectionError) ResponseDetails::offline = false;
            const SaveAnswer answer = ReadSaveAnswer(response);
            if (LeavesQueue(answer)) queue.DayAnswered(*day);
            if (answer != SaveAnswer::Stored && answer != SaveAnswer::NoConnection) LogDayFailure(response);
            if (answer == SaveAnswer::NotStored) keptBack = true;
            if (answer == SaveAnswer::LoginEnded) queue.LoginEndedFor(token);
            if (answer == SaveAnswer::NoConnection) BodyOf(response);
            if (answer == SaveAnswer::NoConnection || answer == SaveAnswer::LoginEnded) co_return;
        } else if (keptBack) {
            co_await kf::WaitRealtime(delay);
            delay = std::min(delay * 2.0, MAX_RETRY_SECONDS);
            tried.clear();
            triedDays.clear();
            keptBack = false;
        } else {
            co_return;
        }
    }
}

}  // namespace

void APICalls::Configure(const kf::ComponentSettings& s) {
    errorTemplate = s.OptionalTemplate("errorTemplate");
    waitTemplate = s.OptionalTemplate("waitTemplate");
}

void APICalls::Created() {
    item = this;
    SetDomain();
    kf::Engine& engine = Obj().GetEngine();
    loader = engine.FindComponent<Loader>(true);
    engine.AddScreenLoadedListener(
        *this, [this](const std::string&) { loader = Obj().GetEngine().FindComponent<Loader>(true); });
    // The whole screen exists by now, so its inputs can be taken at once.
    kf::Object* email = engine.Find("Email", true);
    emailInput = email ? email->GetComponent<kf::TextInput>() : nullptr;
    kf::Object* password = engine.Find("Password", true);
    passwordInput = password ? password->GetComponent<kf::TextInput>() : nullptr;
}

void APICalls::Start() {
    item = this;
}

void APICalls::SetDomain() {
    domain_url = ServerDomain();
}

std::string APICalls::ServerDomain() {
    std::string domain = kf::BuildSettings::Get("domain_url");
    while (!domain.empty() && domain.back() == '/')
        domain.pop_back();
    return domain;
}

kf::Component* APICalls::RunOwner(kf::Engine& engine) {
    kf::Component* owner = engine.FindComponent<ResponseDetails>(true);
    return owner ? owner : item.Get();
}

std::string APICalls::InputText(const kf::Ref<kf::TextInput>& input) const {
    const kf::TextInput* field = input.Get();
    return field ? field->Text() : std::string();
}

void APICalls::TurnOffLoader() {
    if (Loader* indicator = loader.Get()) indicator->TurnOff();
}

kf::HttpRequest APICalls::AuthorizedGet(std::string url) {
    kf::HttpRequest request = kf::HttpRequest::Get(std::move(url));
    request.headers.push_back({"Authorization", PlayerPrefsManager::GetAuthToken()});
    return request;
}

kf::HttpRequest APICalls::ScoreSave(std::string url, const QueuedScore& save) {
    // The player's date and zone at the end of the game let the server count that day for the
    // daily streak, however late the save goes; a save kept without a date counts today's.
    std::vector<std::pair<std::string, std::string>> fields = {{"score", std::to_string(save.score)}};
    if (save.date.empty()) {
        fields.push_back({"utc_offset", std::to_string(kf::System::UtcOffsetMinutes())});
    } else {
        fields.push_back({"utc_offset", std::to_string(save.utcOffset)});
        fields.push_back({"date", save.date});
    }
    kf::HttpRequest request = kf::HttpRequest::PostForm(std::move(url), fields);
    request.headers.push_back({"Authorization", PlayerPrefsManager::GetAuthToken()});
    return request;
}

kf::HttpRequest APICalls::DayPlayed(std::string url, const QueuedDay& day) {
    kf::HttpRequest request = kf::HttpRequest::PostForm(
        std::move(url), {{"utc_offset", std::to_string(day.utcOffset)}, {"date", day.date}});
    request.headers.push_back({"Authorization", PlayerPrefsManager::GetAuthToken()});
    return request;
}

kf::HttpRequest APICalls::LoginBody(std::string url, const std::string& email, const std::string& password) {
    // The JSON writer keeps whatever was typed inside its string (quotes, backslashes, control
    // characters) and replaces bytes that are not UTF-8 instead of failing.
    kf::Value body = kf::Value::MakeObject();
    body.Set("email", email);
    body.Set("password", password);
    kf::HttpRequest request =
        Plain(kf::HttpRequest::PostRaw(std::move(url), body.Dump(), "application/json"));
    request.headers.push_back({"HTTP_AUTHORIZATION", "Bearer " + kf::BuildSettings::Get("api_token")});
    return request;
}

std::string APICalls::CatalogueUrl(const std::string& categories,
                                   const std::optional<std::string>& search) const {
    std::string url = domain_url + "/game/decks.json?categories=" + kf::UrlEscape(categories);
    if (search) url += "&search=" + kf::UrlEscape(*search);
    return url + "&page=1";
}

// --- Shared machinery ------------------------------------------------------------------------

kf::Routine<std::optional<kf::HttpResponse>> APICalls::Send(kf::HttpRequest request, bool indicator) {
    kf::Ref<APICalls> self(this);
    kf::HttpWait wait;
    // Only a request behind the indicator holds the controls, so only it offers a way out.
    const kf::RoutineId offer = indicator ? StartRoutine(OfferToStopWaiting(wait)) : 0;
    kf::HttpResponse response = co_await kf::Http::Send(Plain(std::move(request)), wait);
    if (!response.connectionError) ResponseDetails::offline = false;
    APICalls* api = self.Get();
    if (!api) co_return std::nullopt;
    if (indicator) {
        if (offer) api->StopRoutine(offer);
        api->CloseWaitOffer();
        api->TurnOffLoader();
    }
    co_return response;
}

kf::Routine<> APICalls::OfferToStopWaiting(kf::HttpWait wait) {
    // Real time: the wait is as long for a player with the game paused.
    co_await kf::WaitRealtime(STOP_OFFER_SECONDS);
    if (!wait.Waiting()) co_return;
    kf::Engine& engine = Obj().GetEngine();
    // Where this screen's error popup would show, over whatever the request was sent from.
    kf::Object* container = engine.Find("Overlays", true);
    if (!container) container = engine.Find("PrimaryCanvas", true);
    if (!waitTemplate || !container) {
        kf::Log::Error("No offer to stop waiting on this screen");
        co_return;
    }
    CloseWaitOffer();
    waitToStop = wait;
    waitOffer = &engine.Instantiate(waitTemplate, container);
    waitToStop.reset();
}

void APICalls::CloseWaitOffer() {
    kf::Destroy(waitOffer.Get());
    waitOffer = nullptr;
}

kf::Routine<std::optional<std::string>> APICalls::Exchange(kf::HttpRequest request, bool indicator) {
    std::string sent = request.method + " " + request.url;
    auto response = co_await Send(std::move(request), indicator);
    if (!response) co_return std::nullopt;
    if (ServerAnswered(*response)) {
        SendQueuedScores(Obj().GetEngine());
        SendQueuedReports(Obj().GetEngine());
    }
    lastAnswer = {std::move(sent), !response->connectionError, response->status, response->contentType,
                  DetailOf(*response)};
    co_return BodyOf(*response);
}

std::optional<AuthResponse> APICalls::ReadAnswer(const std::string& body, bool list) {
    BodyRead read = list ? ReadListRecord(body) : ReadRecord(body);
    // An empty body is no record; from a server that answered, it is as unreadable as a page.
    if (read.readable && !(body.empty() && lastAnswer.answered)) return read.record;
    kf::Log::Error("The server's answer is not JSON: HTTP " + std::to_string(lastAnswer.status) + ", " +
                   (lastAnswer.contentType.empty() ? "no content type" : lastAnswer.contentType) + ", " +
                   std::to_string(body.size()) + " bytes, for " + lastAnswer.request);
    lastAnswer.detail = UNREADABLE_DETAIL;
    return std::nullopt;
}

kf::Routine<> APICalls::SendGetRequest(std::string url, std::string JSONType, std::string lvlName,
                                       std::string offlineBack) {
    auto body = co_await Exchange(AuthorizedGet(std::move(url)), true);
    if (!body) co_return;
    // No answer at all (a failed connection, or a wait the player stopped): the way back is open.
    if (!lastAnswer.answered && !offlineBack.empty()) leaveWithoutAnswer = offlineBack;
    HandleGetRequest(*body, JSONType, lvlName);
}

void APICalls::HandleGetRequest(const std::string& requestText, const std::string& JSONType,
                                const std::string& lvlName) {
    const std::optional<AuthResponse> record = ReadAnswer(requestText, true);
    if (Succeeded(record)) {
        if (JSONType == DECK_LIST)
            ResponseDetails::decksJSON = requestText;
        else if (JSONType == SUBDECK_LIST)
            ResponseDetails::subdecksJSON = requestText;
        LevelManager::LoadLevel(lvlName);
    } else if (LoginEnded(record)) {
        LevelManager::LoadLevel(Screens::TITLE);
    } else {
        SetErrorType(record);
        ShowErrorMessage();
    }
}

kf::Routine<> APICalls::SendAccountRequest(kf::HttpRequest request, std::string referralLevel, bool newUser,
                                           std::string email) {
    auto body = co_await Exchange(std::move(request), true);
    if (!body) co_return;
    const std::optional<AuthResponse> record = ReadAnswer(*body, false);
    // The address of the login the device now holds, for the score-save failure line.
    if (newUser && Succeeded(record)) PlayerPrefsManager::SetPlayerEmail(email);
    HandleResponse(record, referralLevel, newUser);
    // The answer came before the new login was kept; this player's waiting saves go now.
    if (newUser && Succeeded(record)) {
        SendQueuedScores(kf::Engine::Current());
        SendQueuedReports(kf::Engine::Current());
    }
}

void APICalls::HandleResponse(const std::optional<AuthResponse>& authResponse,
                              const std::string& referralLevel, bool newUser) {
    if (Succeeded(authResponse)) {
        if (newUser) PlayerPrefsManager::SetAuthToken(authResponse->auth_token);
        SetResponseDetails(*authResponse, referralLevel);
        LevelManager::LoadLevel(nextLevel);
    } else if (LoginEnded(authResponse)) {
        LevelManager::LoadLevel(Screens::TITLE);
    } else {
        SetErrorType(authResponse);
        ShowErrorMessage();
    }
}

void APICalls::SetResponseDetails(const AuthResponse& authResponse, const std::string& currentLevel) {
    if (currentLevel == Screens::CREATE_ACCOUNT) {
        nextLevel = Screens::TUTORIAL;
    } else if (currentLevel == Screens::PROFILE) {
        nextLevel = Screens::PROFILE;
        ResponseDetails::decks = authResponse.decks;
        ResponseDetails::words = authResponse.words;
        ResponseDetails::streak = authResponse.streak;
    } else {
        nextLevel = Screens::MAIN_MENU;
    }
}

void APICalls::SetErrorType(const std::optional<AuthResponse>& authResponse) {
    if (authResponse) {
        errorCode = authResponse->error;
        btnText = "Close";
        errorDetail.clear();
        SetMessage(authResponse->error);
    } else {
        errorCode = CONNECTION_ERROR_CODE;
        errorMessage = CONNECTION_ERROR_MESSAGE;
        btnText = "Retry";
        errorDetail = lastAnswer.detail;
    }
}

void APICalls::SetMessage(const std::string& code) {
    if (code == "2000")
        errorMessage = LOGIN_ERROR_MESSAGE;
    else if (code == "2010")
        errorMessage = ACCOUNT_ERROR_MESSAGE;
    else if (code == "2020")
        errorMessage = RESET_ERROR_MESSAGE;
    else
        errorMessage = OTHER_ERROR_MESSAGE;
}

void APICalls::ShowErrorMessage() {
    ShowPopupIn("PrimaryCanvas");
}

void APICalls::ShowGameErrorMessage() {
    // The game screen's "MenuOverlay" is the pause backdrop, hidden under the mode choice; the
    // overlay container is where a popup shows over the mode choice and takes its taps.
    ShowPopupIn("Overlays");
}

void APICalls::ShowPopupIn(const char* containerName) {
    kf::Engine& engine = Obj().GetEngine();
    kf::Object* container = engine.Find(containerName, true);
    if (!errorTemplate || !container) {
        kf::Log::Error(std::string("No error popup on this screen: ") + errorMessage);
        return;
    }
    engine.Instantiate(errorTemplate, container);
}

// --- Account ---------------------------------------------------------------------------------

kf::Routine<> APICalls::ValidateUserToken() {
    // No indicator: the start screen shows its own.
    auto body = co_await Exchange(AuthorizedGet(domain_url + "/game/check_token.json"), false);
    if (!body) co_return;
    // No server, but a login from an earlier run: the main menu, where the kept lists can be played.
    if (!lastAnswer.answered && !PlayerPrefsManager::GetAuthToken().empty()) {
        ResponseDetails::offline = true;
        LevelManager::LoadLevel(Screens::MAIN_MENU);
        co_return;
    }
    HandleValidateResponse(ReadAnswer(*body, false));
}

void APICalls::HandleValidateResponse(const std::optional<AuthResponse>& authResponse) {
    // Whatever went wrong, the title screen is where a login starts; no popup here.
    LevelManager::LoadLevel(Succeeded(authResponse) ? Screens::MAIN_MENU : Screens::TITLE);
}

bool APICalls::AccountFormReady(bool withPassword) {
    std::string problems;
    for (const auto& problem : {AccountForm::EmailProblem(InputText(emailInput)),
                                withPassword ? AccountForm::PasswordProblem(InputText(passwordInput))
                                             : std::optional<std::string>()}) {
        if (problem) problems += (problems.empty() ? "" : "\n") + *problem;
    }
    if (problems.empty()) return true;
    errorMessage = problems;
    errorCode.clear();
    btnText = "Close";
    offlineWords.clear();
    ShowErrorMessage();
    return false;
}

kf::Routine<> APICalls::LoginRequest() {
    std::string email = InputText(emailInput);
    return SendAccountRequest(
        LoginBody(domain_url + "/game/login_api_user.json", email, InputText(passwordInput)), Screens::LOGIN,
        true, email);
}

kf::Routine<> APICalls::CreateAccount() {
    std::string email = InputText(emailInput);
    return SendAccountRequest(
        kf::HttpRequest::PostForm(domain_url + "/game/new_account",
                                  {{"email", email}, {"password", InputText(passwordInput)}}),
        Screens::CREATE_ACCOUNT, true, email);
}

kf::Routine<> APICalls::PasswordRequest() {
    // Built before the wait: g++ 12 cannot keep a braced list alive across co_await.
    kf::HttpRequest request =
        kf::HttpRequest::PostForm(domain_url + "/game/forgotten", {{"email", InputText(emailInput)}});
    auto body = co_await Exchange(std::move(request), true);
    if (body) HandlePWResponse(ReadAnswer(*body, false));
}

void APICalls::HandlePWResponse(const std::optional<AuthResponse>& authResponse) {
    if (Succeeded(authResponse)) {
        errorMessage = RESET_SENT_MESSAGE;
        errorCode.clear();
        errorDetail.clear();
        btnText = "Close";
    } else {
        SetErrorType(authResponse);
    }
    // The confirmation travels in the error popup, without a code line.
    ShowErrorMessage();
}

kf::Routine<> APICalls::GetProfile(std::string url) {
    kf::HttpRequest request = AuthorizedGet(std::move(url));
    // The streak runs up to today, and which day it is depends on where the player is.
    request.headers.push_back({"UTC-Offset", std::to_string(kf::System::UtcOffsetMinutes())});
    return SendAccountRequest(std::move(request), Screens::PROFILE, false, "");
}

// --- Content ---------------------------------------------------------------------------------

kf::Routine<> APICalls::GetWords() {
    auto body = co_await Exchange(AuthorizedGet(WordUrl()), true);
    if (body) HandleWordsRequest(*body);
}

std::string APICalls::WordUrl() const {
    if (ResponseDetails::groupSelected)
        return domain_url + "/game/groups/" + std::to_string(ResponseDetails::selectedGroupID) +
               "/words.json";
    if (ResponseDetails::randomPlay) return domain_url + "/game/words.json";
    return domain_url + "/game/subdecks/" + std::to_string(ResponseDetails::selectedSubdeckID) +
           "/words.json";
}

void APICalls::HandleWordsRequest(const std::string& requestText) {
    const std::optional<AuthResponse> record = ReadAnswer(requestText, true);
    const WordListCache cache(Obj().GetEngine().DataDir());
    if (Succeeded(record)) {
        // Only a list that opened a game is worth keeping for a game without the server.
        if (StartGameWith(requestText))
            cache.Remember(WordListCache::SelectedKey(), requestText, WordListCache::SelectedTitle());
    } else if (LoginEnded(record)) {
        LevelManager::LoadLevel(Screens::TITLE);
    } else {
        SetErrorType(record);
        // No record is a failed connection (or an answer that could not be read): the last list
        // of this selection can still be played.
        if (!record) offlineWords = cache.Find(WordListCache::SelectedKey()).value_or("");
        ShowGameErrorMessage();
        offlineWords.clear();
    }
}

void APICalls::PlayOffline(const std::string& words) {
    BodyRead read = ReadListRecord(words);
    if (!read.readable || !Succeeded(read.record)) {
        kf::Log::Error("Kept word list is not a words answer");
        return;
    }
    kf::Log::Info("Playing a kept word list: " + WordListCache::SelectedKey());
    StartGameWith(words);
}

bool APICalls::StartGameWith(const std::string& words) {
    auto details = JsonHelper::FromJson<WordDetail>(words);
    WordAPI* api = WordAPI::wordAPI.Get();
    // A list of words that cannot be spelled is no more playable than an empty one; the bank,
    // which would name them, never opens, so they are named here.
    const bool playable = details && std::any_of(details->begin(), details->end(), AI::IsSpellable);
    if (details && !playable) AI::SpellableWords(std::move(*details));
    if (!playable || !api) {
        // A game of no words never ends; the mode choice stays for another try.
        kf::Log::Error(api ? "The selection has no words" : "No game to start on this screen");
        errorMessage = NO_WORDS_MESSAGE;
        errorCode.clear();
        errorDetail.clear();
        btnText = "Close";
        ShowGameErrorMessage();
        return false;
    }
    WordAPI::wordsJSON = words;
    if (MusicManager* music = MusicManager::item.Get()) music->ChangeMusic(MusicManager::GAME_TRACK);
    api->LoadGameComponents();
    return true;
}

kf::Routine<> APICalls::GetSubdeckGroups(int subdeckId, std::function<void(int)> showGroups) {
    auto body = co_await Exchange(
        AuthorizedGet(domain_url + "/game/subdecks/" + std::to_string(subdeckId) + "/groups.json"), true);
    if (!body) co_return;
    // Kept whatever it says: a refusal other than an ended login shows as a group screen with
    // no groups.
    ResponseDetails::groupsJSON = *body;
    const std::optional<AuthResponse> record = ReadAnswer(*body, true);
    if (!record) {
        SetErrorType(record);
        ShowErrorMessage();
    } else if (LoginEnded(record)) {
        LevelManager::LoadLevel(Screens::TITLE);
    } else if (JsonHelper::FromJson<GroupDetail>(ResponseDetails::groupsJSON) && showGroups) {
        showGroups(subdeckId);
    }
}

kf::Routine<> APICalls::SaveScore() {
    const int groupId = ResponseDetails::selectedGroupID;
    const AI* game = AI::ai.Get();
    const int score = game ? game->score : 0;
    const std::string token = PlayerPrefsManager::GetAuthToken();
    const QueuedScore save{groupId, score, PlayerPrefsManager::GetPlayerEmail(), kf::System::LocalDate(),
                           kf::System::UtcOffsetMinutes()};
    kf::HttpRequest request =
        ScoreSave(domain_url + "/game/groups/" + std::to_string(groupId) + "/update_score", save);
    // Written down before it goes: a kill, a lost connection, an answer that is not the server's
    // or a screen left before the answer leaves it queued.
    const ScoreQueue queue(Obj().GetEngine().DataDir());
    queue.Add(save);
    if (queue.TellPlayerNotKept()) ShowNotKept();
    Out out(savesOut, save);
    // No indicator: the game-over overlay stays usable while the score goes up.
    auto response = co_await Send(std::move(request), false);
    if (!response) co_return;
    // A failed connection's reason is logged first, as for every request.
    const std::string body = BodyOf(*response);
    const SaveAnswer answer = ReadSaveAnswer(*response);
    if (LeavesQueue(answer)) queue.Answered(save);
    if (answer == SaveAnswer::LoginEnded) queue.LoginEndedFor(token);
    // Only once this save is out of the queue: the others waiting then go after it. A save the
    // answer left queued goes again after a while.
    ResendAfter(Obj().GetEngine(), answer, *response);
    HandleSaveScoreResponse(answer == SaveAnswer::Stored ? ReadRecord(body).record : std::nullopt, groupId,
                            score);
}

void APICalls::HandleSaveScoreResponse(const std::optional<AuthResponse>& authResponse, int groupId,
                                       int score) {
    if (Succeeded(authResponse)) return;
    LogSaveFailure(groupId, score);
}

void APICalls::SendQueuedScores(kf::Engine& engine, double afterSeconds) {
    if (resending) return;
    const std::filesystem::path dataDir = engine.DataDir();
    if (dataDir.empty()) return;
    if (ScoreQueue(dataDir).Empty()) return;
    if (kf::Component* owner = RunOwner(engine))
        owner->StartRoutine(ResendQueued(dataDir, ServerDomain(), afterSeconds));
}

kf::Routine<> APICalls::CheckLibraryDeck(int deckId, std::function<void(bool)> known) {
    // No indicator: the screen is there to read while the answer comes.
    auto body = co_await Exchange(
        AuthorizedGet(domain_url + "/game/userdecks/" + std::to_string(deckId) + ".json?page=1"), false);
    if (body) HandleLibraryCheck(*body, known);
}

void APICalls::HandleLibraryCheck(const std::string& requestText, const std::function<void(bool)>& known) {
    const std::optional<AuthResponse> record = ReadAnswer(requestText, true);
    if (LoginEnded(record)) {
        LevelManager::LoadLevel(Screens::TITLE);
        return;
    }
    const bool inLibrary = Succeeded(record);
    // The library's deck answer refuses a deck it does not hold as "not found".
    if (!inLibrary && !(record && record->status == 404)) {
        kf::Log::Info("The library check had no answer; the library control stays hidden");
        return;
    }
    if (known) known(inLibrary);
}

kf::Routine<> APICalls::AddLibraryDeck(int deckId, std::function<void()> added) {
    kf::HttpRequest request =
        kf::HttpRequest::PostRaw(domain_url + "/game/userdecks/" + std::to_string(deckId), "", "");
    request.headers.push_back({"Authorization", PlayerPrefsManager::GetAuthToken()});
    auto body = co_await Exchange(std::move(request), true);
    if (body) HandleAddLibraryDeck(ReadAnswer(*body, false), added);
}

void APICalls::HandleAddLibraryDeck(const std::optional<AuthResponse>& authResponse,
                                    const std::function<void()>& added) {
    if (Succeeded(authResponse)) {
        if (added) added();
    } else if (LoginEnded(authResponse)) {
        LevelManager::LoadLevel(Screens::TITLE);
    } else {
        SetErrorType(authResponse);
        ShowErrorMessage();
    }
}

kf::Routine<> APICalls::RecordPlay() {
    // Without a login there is nobody to keep a streak for (a game started by a tool, say).
    const std::string token = PlayerPrefsManager::GetAuthToken();
    if (token.empty()) co_return;
    // Dated on the device, so a day played offline counts as that day once it is sent.
    const QueuedDay day{kf::System::LocalDate(), kf::System::UtcOffsetMinutes(),
                        PlayerPrefsManager::GetPlayerEmail()};
    const ScoreQueue queue(Obj().GetEngine().DataDir());
    queue.AddDay(day);
    if (queue.TellPlayerNotKept()) ShowNotKept();
    Out out(daysOut, day);
    // No indicator, as for the score: the overlay stays usable.
    auto response = co_await Send(DayPlayed(domain_url + "/game/played", day), false);
    if (!response) co_return;
    // A failed connection's reason is logged first, as for every request.
    BodyOf(*response);
    const SaveAnswer answer = ReadSaveAnswer(*response);
    if (LeavesQueue(answer)) queue.DayAnswered(day);
    if (answer == SaveAnswer::LoginEnded) queue.LoginEndedFor(token);
    ResendAfter(Obj().GetEngine(), answer, *response);
    if (answer != SaveAnswer::Stored) LogDayFailure(*response);
}

void APICalls::ShowNotKept() {
    errorMessage = NOT_KEPT_MESSAGE;
    errorCode.clear();
    btnText = "Close";
    ShowGameErrorMessage();
}

void APICalls::Describe(kf::JsonWriter& out) const {
    out.Set("domain_url", domain_url);
    out.Set("errorMessage", errorMessage);
    out.Set("errorCode", errorCode);
    out.Set("btnText", btnText);
    out.Set("errorDetail", errorDetail);
    out.Set("nextLevel", nextLevel);
    out.Set("offlineWords", !offlineWords.empty());
    out.Set("leaveWithoutAnswer", leaveWithoutAnswer);
    out.Set("emailInput", static_cast<bool>(emailInput));
    out.Set("passwordInput", static_cast<bool>(passwordInput));
    out.Set("loader", static_cast<bool>(loader));
}
