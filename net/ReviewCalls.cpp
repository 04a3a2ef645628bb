// APICalls' requests of the spaced review: the report of a game's words, the counts and the due
// words.
#include "ingame/ReviewPanel.h"
#include "ingame/WordSpawner.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "net/JsonHelper.h"
#include "net/ReviewRequests.h"
#include "net/WordDetail.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonRecord.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/System.h"
#include "playfield/WordAPI.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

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

kf::Routine<> SendReport(std::string domain, std::string body) {
    kf::HttpResponse response = co_await kf::Http::Send(ReviewRequests::Report(domain, std::move(body)));
    if (response.connectionError) {
        kf::Log::Info("The game's words were not sent: " + response.error);
        co_return;
    }
    const std::string* answer = &response.body;
    const auto record = JsonHelper::AuthFromJson(*answer);
    if (!record || !record->success) {
        kf::Log::Error("Error sending the game's words: " + Failure(record));
        co_return;
    }
    if (auto due = kf::JsonRecord::Read<DueAnswer>(*answer))
        for (const ReviewNextDue& word : due->data)
            ReviewRequests::nextDue[word.id] = word.due;
}

}  // namespace

void APICalls::ReportGameWords(kf::Engine& engine) {
    WordSpawner* bank = WordSpawner::item.Get();
    if (!bank || bank->reported || bank->tally.entries.empty() || PlayerPrefsManager::GetAuthToken().empty())
        return;
    bank->reported = true;
    bank->tally.Close();
    ReviewRequests::nextDue.clear();
    std::string body =
        ReviewRequests::ReportBody(bank->tally, ReviewRequests::NewReportId(), ReviewRequests::LocalDate(),
                                   kf::System::UtcOffsetMinutes());
    kf::Component* owner = engine.FindComponent<ResponseDetails>(true);
    if (!owner) owner = item.Get();
    if (!owner) return;
    std::string domain = kf::BuildSettings::Get("domain_url");
    while (!domain.empty() && domain.back() == '/')
        domain.pop_back();
    owner->StartRoutine(SendReport(std::move(domain), std::move(body)));
}

kf::Routine<> APICalls::GetReviewCounts(std::function<void(const ReviewCounts&)> counted) {
    if (PlayerPrefsManager::GetAuthToken().empty()) co_return;
    auto answer = co_await Exchange(ReviewRequests::Counts(domain_url), false);
    if (!answer || answer->empty()) co_return;
    const auto record = JsonHelper::AuthFromJson(*answer);
    if (!record || !record->success) {
        kf::Log::Info("No review counts: " + Failure(record));
        co_return;
    }
    auto counts = kf::JsonRecord::Read<ReviewCounts>(*answer);
    if (!counts) co_return;
    auto& prefs = Obj().GetEngine().Prefs();
    prefs.SetInt(ReviewRequests::KEPT_DUE_KEY, counts->due);
    prefs.SetString(ReviewRequests::KEPT_DUE_DATE_KEY, ReviewRequests::LocalDate());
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
