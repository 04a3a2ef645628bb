/*
 * Hides the badge at Start, then waits in Update for the game state and applies its mode a single
 * time.
 */
#include "ingame/StudyBadge.h"

#include "platform/core/Object.h"
#include "platform/core/ScreenData.h"
#include "playfield/AI.h"

void StudyBadge::Configure(const kf::ComponentSettings& s) {
    badge = s.Require<kf::Object>(s.String("badge", "Badge"));
    hiddenInStudy.clear();
    for (const std::string& path : s.StringList("hiddenInStudy"))
        hiddenInStudy.push_back(s.Require<kf::Object>(path));
}

void StudyBadge::Start() {
    if (kf::Object* b = badge.Get()) b->SetActive(false);
}

void StudyBadge::Update() {
    // The mode is known once the game's words have come and the game state exists.
    AI* game = AI::ai.Get();
    // After the first pass nothing is touched again, so later changes to these objects by other
    // code stand.
    if (applied || !game) return;
    applied = true;
    bool study = !game->challengeMode;
    if (kf::Object* b = badge.Get()) b->SetActive(study);
    // Objects are only ever hidden here; in challenge mode they keep the state they had.
    for (auto& hidden : hiddenInStudy)
        if (kf::Object* o = hidden.Get(); o && study) o->SetActive(false);
}
