/*
 * Sizes its object each frame to the elapsed share of the spawn interval.
 */
#include "playfield/SpawnerTimer.h"

#include "platform/core/JsonWriter.h"
#include "platform/core/Object.h"
#include "playfield/AI.h"

void SpawnerTimer::Update() {
    AI* game = AI::ai.Get();
    if (!game) return;
    // With 5 of 20 seconds gone the width is 330.0625; a zero interval gives 0 instead of
    // dividing.
    timerWidth = game->spawnEverySeconds > 0.0f
                     ? game->secondsSinceLastSpawn / game->spawnEverySeconds * MAX_WIDTH
                     : 0.0f;
    Obj().SetSize({timerWidth, Obj().Size().y});
}

void SpawnerTimer::Describe(kf::JsonWriter& out) const {
    out.Set("timerWidth", timerWidth);
    out.Set("MAX_WIDTH", MAX_WIDTH);
}
