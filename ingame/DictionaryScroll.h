#pragma once
// The dictionary of a paused game: every word of the game's list, meaning and kana, in the
// alphabetical order of its meaning, built anew each time the dictionary overlay opens. A tap on
// a row speaks its kana.

#include <string>
#include <vector>

#include "ingame/WordRecord.h"
#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Collator;
class Object;
}  // namespace kf

class DictionaryScroll : public kf::Component {
  public:
    static constexpr float ROW_HEIGHT = 105.0f;
    static constexpr float ROW_X = 595.0f;
    // The first row's reference point lies this far below the top of the content.
    static constexpr float FIRST_ROW_Y = -55.0f;
    static constexpr float CONTENT_WIDTH = 100.0f;

    static kf::CurrentInstance<DictionaryScroll> dictionary;

    // One row: an element "Meaning" with a label and an element "Kana" holding a label; a button
    // on the row itself is its tap.
    kf::TemplateRef entryTemplate;
    std::vector<WordRecord> alphabetizedList;
    kf::Ref<kf::Object> scrollContent;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    void DisplayWords();
    void SetEntryDetails(kf::Object& entry, const WordRecord& word);

    // What a meaning sorts by: every "(", "[", "to be " and then "to " taken out, anywhere in it.
    static std::string SortKey(const std::string& meaning);
    // The records in display order: by sort key in the given order (the engine's culture-aware
    // one on screen); equal keys keep their order.
    static std::vector<WordRecord> Alphabetize(std::vector<WordRecord> words, const kf::Collator& order);
};
