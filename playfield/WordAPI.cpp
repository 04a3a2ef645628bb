/*
 * Starts a play session in one of two ways and builds its objects. When practice words were left
 * behind, Start moves them into wordsJSON, switches to study mode and calls LoadGameComponents
 * itself; otherwise it returns early and the mode choice stays until LoadGameComponents is called.
 * That method removes the mode choice and then instantiates the controls, AI, word bank and block
 * spawner templates in that order.
 */
#include "playfield/WordAPI.h"

#include "audio/MusicManager.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Label.h"
#include "playfield/AI.h"

kf::CurrentInstance<WordAPI> WordAPI::wordAPI;
kf::EngineLocal<std::string> WordAPI::wordsJSON;
kf::EngineLocal<std::string> WordAPI::practiceWordsJSON;

void WordAPI::Configure(const kf::ComponentSettings& s) {
    controlsTemplate = s.OptionalTemplate("controlsTemplate");
    aiTemplate = s.OptionalTemplate("aiTemplate");
    wordBankTemplate = s.OptionalTemplate("wordBankTemplate");
    blockSpawnerTemplate = s.OptionalTemplate("blockSpawnerTemplate");
    gameMode = s.Bool("gameMode", gameMode);
}

void WordAPI::Created() {
    // Also set here, so a game can start before the screen's first frame.
    wordAPI = this;
    modeSelect = kf::Engine::Current().Find("ModeSelect", true);
}

void WordAPI::Start() {
    wordAPI = this;
    if (!modeSelect) modeSelect = kf::Engine::Current().Find("ModeSelect", true);
    if (practiceWordsJSON.empty()) return;
    gameMode = false;
    reviewGame = practiceIsReview;
    // Taken once, like the words, so a later practice game does not count as a review unless the
    // flag is set again.
    practiceIsReview = false;
    wordsJSON = std::move(practiceWordsJSON);
    // A moved-from string may still hold text; clearing it keeps the empty check above reliable
    // for the next screen.
    practiceWordsJSON.clear();
    if (MusicManager* music = MusicManager::item.Get()) music->ChangeMusic(MusicManager::GAME_TRACK);
    LoadGameComponents();
}

void WordAPI::LoadGameComponents() {
    kf::Engine& engine = kf::Engine::Current();
    if (kf::Object* panel = modeSelect.Get()) kf::Destroy(panel);
    if (controlsTemplate) engine.Instantiate(controlsTemplate);
    if (aiTemplate) engine.Instantiate(aiTemplate);
    // Read after the AI template is instantiated, so that an AI created just above can be found;
    // with none, the mode is not passed on.
    AI* game = AI::ai.Get();
    if (game) game->challengeMode = gameMode;
    if (!gameMode) {
        if (game) {
            for (const auto* label : {&game->scoreValue, &game->levelValue, &game->timeValue})
                if (kf::Label* l = label->Get()) l->Obj().SetActive(false);
        }
        if (kf::Object* chart = engine.Find("Chart", true)) chart->SetActive(false);
    }
    if (wordBankTemplate) engine.Instantiate(wordBankTemplate);
    if (blockSpawnerTemplate) engine.Instantiate(blockSpawnerTemplate);
    SetEnabled(false);
}

void WordAPI::Describe(kf::JsonWriter& out) const {
    out.Set("gameMode", gameMode);
    out.Set("wordsJSON", static_cast<int>(wordsJSON.size()));
    out.Set("modeSelect", static_cast<bool>(modeSelect));
}
