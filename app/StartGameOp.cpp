/*
 * Lets a driver client start a game directly from a word list, without going through the menus.
 * The request is checked first, then the game screen is loaded and the words are tested for
 * spelling; only then are the mode, the shared word text and the music set and the game started.
 * Refusals are thrown as DriverError.
 */
#include "app/StartGameOp.h"

#include <algorithm>
#include <string>

#include "audio/MusicManager.h"
#include "net/JsonHelper.h"
#include "net/WordDetail.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/driver/DriverOps.h"
#include "playfield/AI.h"
#include "playfield/WordAPI.h"

namespace {

constexpr const char* GAME_SCREEN = "6-Game";

kf::Value StartGame(const kf::Value& request) {
    const kf::Value* mode = request.Find("mode");
    // A missing mode becomes an empty string and so fails the same test as a wrong one.
    std::string modeName = mode ? mode->AsString("") : "";
    if (modeName != "challenge" && modeName != "study")
        throw kf::DriverError("mode must be \"challenge\" or \"study\"");
    const kf::Value* words = request.Find("words");
    if (!words || !words->IsString()) throw kf::DriverError("words must be the text of a words body");
    const std::string& body = words->AsString();

    // The same text is read twice, once for its success flag and once for its word entries.
    auto auth = JsonHelper::AuthFromJson(body);
    auto details = JsonHelper::FromJson<WordDetail>(body);
    if (!auth || !details) throw kf::DriverError("words is not a words body");
    if (!auth->success) throw kf::DriverError("the words answer is not a success");

    kf::Engine& engine = kf::Engine::Current();
    if (!engine.LoadScreen(GAME_SCREEN)) throw kf::DriverError("the game screen did not load");
    WordAPI* api = engine.FindComponent<WordAPI>(true);
    if (!api) throw kf::DriverError("the game screen has no WordAPI");
    // A selection with no word that can be spelled cannot be played: the mode choice stays up.
    const auto playable = std::count_if(details->begin(), details->end(), AI::IsSpellable);
    if (playable == 0) {
        // The bank names the words it leaves out; it never opens, so they are named here.
        AI::SpellableWords(std::move(*details));
        kf::Log::Error("The selection has no words");
        throw kf::DriverError("the selection has no words");
    }

    // Mode and words are set before LoadGameComponents runs, so that both are in place when it
    // does.
    api->gameMode = modeName == "challenge";
    WordAPI::wordsJSON = body;
    if (MusicManager* music = MusicManager::item.Get()) music->ChangeMusic(MusicManager::GAME_TRACK);
    api->LoadGameComponents();

    kf::Value answer = kf::Value::MakeObject();
    answer.Set("mode", modeName);
    // Counts only the words that can be spelled: if ten are sent and three cannot be, the answer
    // says 7.
    answer.Set("words", static_cast<int>(playable));
    return answer;
}

}  // namespace

void RegisterStartGameOp() {
    kf::DriverOps::Register("start_game", StartGame);
}
