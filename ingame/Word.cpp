/*
 * Moves a bank word upward by its speed each frame and stops it at the slot above previousYPos.
 * The bank starts a rise by setting previousYPos and speed, and asks RestingSlot where the word
 * will end up. A stopped word keeps its old previousYPos until the bank moves it again.
 */
#include "ingame/Word.h"

#include "ingame/WordSpawner.h"
#include "platform/core/Clock.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"

float Word::TargetSlot() const {
    WordSpawner* bank = WordSpawner::item.Get();
    if (!bank) return previousYPos;
    // Table number 0 means the bank has built no table yet, so a slot kept under it is looked up
    // again.
    if (targetTable != bank->slotTable || bank->slotTable == 0 || !(targetFrom == previousYPos)) {
        target = bank->SlotAbove(previousYPos);
        targetFrom = previousYPos;
        targetTable = bank->slotTable;
    }
    return target;
}

void Word::Update() {
    // Checked before the move, so a rising word overshoots by at most one frame and is put back.
    if (Obj().Position().y >= TargetSlot()) {
        speed = 0.0f;
        SnapWordToPosition();
    }
    kf::Vec3 position = Obj().Position();
    position.y += speed * kf::Time::DeltaTime();
    Obj().SetPosition(position);
}

void Word::SnapWordToPosition() {
    Obj().SetPosition({WordSpawner::INITIAL_WORD_POS_X, TargetSlot(), 0.0f});
}

float Word::RestingSlot() const {
    WordSpawner* bank = WordSpawner::item.Get();
    if (!bank) return Obj().Position().y;
    // A stopped word goes by its position because previousYPos lags behind: after a rise from
    // 2.630 to 3.035 it still holds 2.630.
    float slot = speed > 0.0f ? bank->SlotAbove(previousYPos) : bank->NearestSlot(Obj().Position().y);
    return risePending ? bank->SlotAbove(slot) : slot;
}

void Word::Describe(kf::JsonWriter& out) const {
    out.Set("meaning", meaning);
    out.Set("kana", kana);
    out.Set("kanji", kanji);
    out.Set("id", id);
    out.Set("kanaArray", kanaArray);
    out.Set("kanaCounts", kanaCounts);
    out.Set("highlighted", highlighted);
    out.Set("speed", speed);
    out.Set("previousYPos", previousYPos);
    out.Set("risePending", risePending);
    out.Set("struck", struck);
}
