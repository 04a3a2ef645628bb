#pragma once
// The spaced review's traffic: a game's report of its words, the due count and the due words
// (docs/learning.md, "Words coming back"). The requests are sent by APICalls (ReviewCalls.cpp).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ingame/WordTally.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Http.h"

struct DeckReviewCounts {
    int id = 0;
    int due = 0;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("due", due);
    }
};

struct ReviewCounts {
    int seen = 0;
    int learned = 0;
    int due = 0;
    // Only decks with a word seen.
    std::vector<DeckReviewCounts> decks;
    template <class V>
    void Fields(V& v) {
        v("seen", seen);
        v("learned", learned);
        v("due", due);
        v("decks", decks);
    }
};

struct ReviewNextDue {
    int id = 0;
    std::string due;
    int interval = 0;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("due", due);
        v("interval", interval);
    }
};

class ReviewRequests {
  public:
    // The most due words a review game is dealt; the bank shows ten at a time.
    static constexpr int DUE_WORDS = 200;
    // Stored settings: the due count last answered, and the device's date it was for.
    static constexpr const char* KEPT_DUE_KEY = "review_due";
    static constexpr const char* KEPT_DUE_DATE_KEY = "review_due_date";

    // The next due date of each word of the last game reported, by word id, as the server
    // answered ("2027-01-05").
    static inline kf::EngineLocal<std::map<std::int32_t, std::string>> nextDue;

    // A new id for a report, random enough that two devices never share one.
    static std::string NewReportId();
    // The report's JSON body: every word the game showed, with what it saw of it.
    static std::string ReportBody(const WordTally& tally, const std::string& reportId,
                                  const std::string& date, int utcOffset);
    // The requests, with the stored login token and the device's zone.
    static kf::HttpRequest Report(const std::string& domain, std::string body);
    static kf::HttpRequest Counts(const std::string& domain);
    static kf::HttpRequest DueWords(const std::string& domain);
};
