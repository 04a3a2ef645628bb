#include "tutorial/AITutorial.h"

#include "ingame/WordSpawner.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Value.h"
#include "tutorial/Tutorial.h"

kf::CurrentInstance<AITutorial> AITutorial::ai;

AITutorial::AITutorial() {
    // Fainter than the game's: the tutorial's bank is read over its popups.
    highlightColor = {253 / 255.0f, 253 / 255.0f, 253 / 255.0f, 155 / 255.0f};
    // The game's teal reads at under 4.5:1 on that fainter white; a darker teal of the same hue.
    highlightTextColor = {14 / 255.0f, 50 / 255.0f, 60 / 255.0f, 1.0f};
}

void AITutorial::Configure(const kf::ComponentSettings& s) {
    // None of the game's labels: the tutorial shows no score, level or clock.
    defaultColor = s.ColorValue("defaultColor", defaultColor);
    highlightColor = s.ColorValue("highlightColor", highlightColor);
    highlightTextColor = s.ColorValue("highlightTextColor", highlightTextColor);
}

void AITutorial::Created() {
    AI::Created();
    ai = this;
}

void AITutorial::Start() {
    AI::Start();
    tutorial = Tutorial::item;
}

void AITutorial::SetNextKana() {
    nextKana.insert(nextKana.end(), TUTORIAL_KANA.begin(), TUTORIAL_KANA.end());
    WordSpawner* bank = wordSpawner.Get();
    if (!bank) bank = WordSpawner::item.Get();
    if (bank) bank->CollectWordIds();
}

void AITutorial::Describe(kf::JsonWriter& out) const {
    out.Set("nextKana", kf::Value(std::vector<std::string>(nextKana.begin(), nextKana.end())));
    out.Set("kanaInScene", kf::Value(kanaInScene));
    out.Set("defaultColor",
            kf::Value(std::vector<float>{defaultColor.r, defaultColor.g, defaultColor.b, defaultColor.a}));
    out.Set("highlightColor", kf::Value(std::vector<float>{highlightColor.r, highlightColor.g,
                                                           highlightColor.b, highlightColor.a}));
}
