// APICalls' requests of the spaced review: the report of a game's words, the counts and the due
// words.
#include <algorithm>
#include <filesystem>
#include <set>

#include "ingame/ReviewPanel.h"
#include "ingame/WordSpawner.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "net/JsonHelper.h"
#include "net/ReviewQueue.h"
#include "net/ReviewRequests.h"
#include "net/SaveAnswer.h"
#include "net/WordDetail.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "playfield/WordAPI.h"
#include "state/PlayerPrefsManager.h"

namespace {

struct DueAnswer {
    std::vector<ReviewNextDue> data;
    template <class V>
    void Fields(V& v) {
        v("data", data);
    }
};

std::string Failure(const std::optional<AuthResponse>& record) {
    return record ? "code " + record->error : "no answer read";
}

// The ids of the reports on their way, so a resend does not send one a second time meanwhile.
std::set<std::string>& InFlight() {
    static std::set<std::string> ids;
    return ids;
}

// Sends one queued report; false when nothing came back (the rest can wait too).
kf::Routine<bool> SendReport(std::filesystem::path dataDir, std::string domain, QueuedReport report) {
    InFlight().insert(report.id);
    struct Landed {
        std::string id;
        ~Landed() { InFlight().erase(id); }
    } landed{report.id};
    kf::HttpResponse response = co_await kf::Http::Send(ReviewRequests::Report(domain, report.body));
    // Out of the queue once stored or refused for good; kept for anything else, an ended login too.
    std::optional<AuthResponse> record;
    const SaveAnswer answer = ReadSaveAnswer(response, true, &record);
    if (answer == SaveAnswer::NoConnection) {
        kf::Log::Info("The game's words were not sent: " + response.error);
        co_return false;
    }
    if (LeavesQueue(answer)) ReviewQueue(dataDir).Answered(report.id);
    if (answer != SaveAnswer::Stored) {
        kf::Log::Error("Error sending the game's words: " + Failure(record));
        co_return true;
    }
    if (auto due = kf::JsonRecord::Read<DueAnswer>(response.body))
        for (const ReviewNextDue& word : due->data)
            ReviewRequests::nextDue[word.id] = word.due;
    co_return true;
}

kf::Routine<> SendNewReport(std::filesystem::path dataDir, std::string domain, QueuedReport report) {
    co_await SendReport(std::move(dataDir), std::move(domain), std::move(report));
}

bool resendingReports = false;

// The queued reports of the player now logged in, one at a time, each once a round.
kf::Routine<> ResendReports(std::filesystem::path dataDir, std::string domain) {
    resendingReports = true;
    struct Done {
        ~Done() { resendingReports = false; }
    } done;
    std::vector<std::string> tried;
    for (;;) {
        const std::string email = PlayerPrefsManager::GetPlayerEmail();
        if (PlayerPrefsManager::GetAuthToken().empty()) co_return;
        std::optional<QueuedReport> next;
        for (const QueuedReport& r : ReviewQueue(dataDir).Reports())
            if (r.email == email && std::find(tried.begin(), tried.end(), r.id) == tried.end() &&
                InFlight().count(r.id) == 0) {
                next = r;
                break;
            }
        if (!next) co_return;
        tried.push_back(next->id);
        if (!co_await SendReport(dataDir, domain, *next)) co_return;
    }
}

}  // namespace

void APICalls::ReportGameWords(kf::Engine& engine) {
    WordSpawner* bank = WordSpawner::item.Get();
    if (!bank || bank->reported || bank->tally.entries.empty() || PlayerPrefsManager::GetAuthToken().empty())
        return;
    bank->reported = true;
    bank->tally.Close();
    ReviewRequests::nextDue.clear();
    QueuedReport report;
    report.id = ReviewRequests::NewReportId();
    report.email = PlayerPrefsManager::GetPlayerEmail();
    report.body = ReviewRequests::ReportBody(bank->tally, report.id, kf::System::LocalDate(),
                                             kf::System::UtcOffsetMinutes());
    // Written down before it goes, so a failed connection or a killed game loses nothing.
    ReviewQueue(engine.DataDir()).Add(report);
    kf::Component* owner = RunOwner(engine);
    if (!owner) return;
    owner->StartRoutine(SendNewReport(engine.DataDir(), ServerDomain(), std::move(report)));
}

void APICalls::SendQueuedReports(kf::Engine& engine) {
    if (resendingReports || engine.DataDir().empty() || ReviewQueue(engine.DataDir()).Reports().empty())
        return;
    if (kf::Component* owner = RunOwner(engine))
        owner->StartRoutine(ResendReports(engine.DataDir(), ServerDomain()));
}

kf::Routine<> APICalls::GetReviewCounts(std::function<void(const ReviewCounts&)> counted) {
    if (PlayerPrefsManager::GetAuthToken().empty()) co_return;
    // Asked at every visit of the main menu, so it does not start the queued saves on its own.
    auto response = co_await Send(ReviewRequests::Counts(domain_url), false);
    if (!response || response->connectionError) co_return;
    const std::string* answer = &response->body;
    const auto record = JsonHelper::AuthFromJson(*answer);
    if (!record || !record->success) {
        kf::Log::Info("No review counts: " + Failure(record));
        co_return;
    }
    auto counts = kf::JsonRecord::Read<ReviewCounts>(*answer);
    if (!counts) co_return;
    auto& prefs = Obj().GetEngine().Prefs();
    prefs.SetInt(ReviewRequests::KEPT_DUE_KEY, counts->due);
    prefs.SetString(ReviewRequests::KEPT_DUE_DATE_KEY, kf::System::LocalDate());
    counted(*counts);
}

kf::Routine<> APICalls::StartReview() {
    auto answer = co_await Exchange(ReviewRequests::DueWords(domain_url), true);
    if (!answer) co_return;
    const auto record = answer->empty() ? std::nullopt : JsonHelper::AuthFromJson(*answer);
    if (record && record->success) {
        auto words = JsonHelper::FromJson<WordDetail>(*answer);
        if (words && !words->empty()) {
            WordAPI::practiceIsReview = true;
            ReviewPanel::StartPractice(*answer);
            co_return;
        }
        errorMessage = NO_DUE_WORDS_MESSAGE;
        errorCode.clear();
        btnText = "Close";
        ShowErrorMessage();
        co_return;
    }
    if (record && record->status == 401) {
        LevelManager::LoadLevel(Screens::TITLE);
        co_return;
    }
    SetErrorType(record);
    ShowErrorMessage();
}
