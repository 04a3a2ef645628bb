#pragma once
// The review of a game: the words the bank showed that were never spelled, and the words that
// were, each with kana, kanji and meaning. "Practise these" starts a study game with just the
// missed words, from the game's own records (no request). Opened from the game-over overlay,
// and on the way out of a study game, where its close button goes on to the library.

#include <string>
#include <vector>

#include "ingame/WordRecord.h"
#include "platform/core/Component.h"
#include "platform/core/ScreenData.h"

class ReviewPanel : public kf::Component {
  public:
    static constexpr float ROW_HEIGHT = 124.0f;

    // One row: elements "Kana", "Kanji", "Meaning", "Romaji" and "Due" (the next review's date
    // once the server has answered the game's report), each with a label; a tap on the row says
    // its kana.
    kf::TemplateRef entryTemplate;
    // Opened on the way out of a study game: closing it leaves for the library.
    bool leaving = false;
    std::vector<WordRecord> missed;
    std::vector<WordRecord> spelled;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    // Fills the rows again once the next due dates have come.
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    // Takes the lists from the bank and builds the rows.
    void Fill();
    void Practise();
    void Close();

    // A words answer, envelope and all, carrying these records.
    static std::string WordsBody(const std::vector<WordRecord>& words);
    // Opens the game screen and starts a study game with the words of `body`.
    static void StartPractice(std::string body);

  private:
    // How many next due dates were known when the rows were filled.
    std::size_t duesShown = 0;
    void FillList(const char* contentName, const char* countName, const char* heading,
                  const std::vector<WordRecord>& words);
};
