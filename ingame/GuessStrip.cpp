/*
 * Rewrites its label on every update from the word bank's current guess and the keyboard's typed
 * letters, so nothing has to tell it of a change.
 */
#include "ingame/GuessStrip.h"

#include <string>

#include "ingame/WordSpawner.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Label.h"
#include "playfield/KeyboardPlay.h"

void GuessStrip::Start() {
    label = Obj().GetComponentInChildren<kf::Label>(true);
}

void GuessStrip::Update() {
    kf::Label* l = label.Get();
    if (!l) return;
    KeyboardPlay* keyboard = KeyboardPlay::item.Get();
    if (keyboard && !keyboard->SpellsAWord()) {
        l->SetText("\"" + keyboard->Typed() + "\" starts no word");
        return;
    }
    std::string spelled;
    for (const std::string& unit : WordSpawner::currentGuess)
        spelled += unit;
    // Letters still on their way to a kana follow what they will join.
    if (keyboard) {
        std::string pending = keyboard->Pending();
        // The space stands only between two non-empty parts: か and な with "k" pending show "かな k",
        // while "k" alone shows "k".
        if (!pending.empty() && !spelled.empty()) spelled += ' ';
        spelled += pending;
    }
    l->SetText(spelled);
}
