/*
 * Joins the kana units of WordSpawner::currentGuess anew every frame, so the label follows each
 * change of the guess without being notified.
 */
#include "ingame/GuessStrip.h"

#include <string>

#include "ingame/WordSpawner.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Label.h"

void GuessStrip::Start() {
    label = Obj().GetComponentInChildren<kf::Label>(true);
}

void GuessStrip::Update() {
    kf::Label* l = label.Get();
    if (!l) return;
    std::string spelled;
    for (const std::string& unit : WordSpawner::currentGuess)
        spelled += unit;
    l->SetText(spelled);
}
