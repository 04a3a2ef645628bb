#pragma once
// Starts a game once its words have arrived: creates the play-field objects in a fixed order.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Object;
}

class WordAPI : public kf::Component {
  public:
    static kf::CurrentInstance<WordAPI> wordAPI;
    // The whole body of the words answer of the chosen group, subdeck or random selection.
    static kf::EngineLocal<std::string> wordsJSON;
    // Words left for the next game screen to start a study game with at once, without the mode
    // choice or a request (a practice game of missed words); taken when that screen starts.
    static kf::EngineLocal<std::string> practiceWordsJSON;
    // Set with practiceWordsJSON when those are the due words of a review game.
    static inline kf::EngineLocal<bool> practiceIsReview;

    kf::TemplateRef controlsTemplate;
    kf::TemplateRef aiTemplate;
    kf::TemplateRef wordBankTemplate;
    kf::TemplateRef blockSpawnerTemplate;
    kf::Ref<kf::Object> modeSelect;
    // True for challenge, false for study.
    bool gameMode = false;
    // A review game of due words: a word missed comes back once.
    bool reviewGame = false;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void LoadGameComponents();
};
