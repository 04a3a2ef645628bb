/*
 * Starts a game for the tapped group by way of shared state: the group's id and score go into
 * ResponseDetails, and then the game screen is loaded.
 */
#include "menus/Group.h"

#include "audio/SFXManager.h"
#include "navigation/LevelManager.h"
#include "navigation/Screens.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"
#include "state/ResponseDetails.h"

void Group::Created() {
    if (!kf::BindButton(&Obj(), *this, &Group::LoadGameFromGroup))
        kf::Log::Error("Group tile without a button");
}

void Group::LoadGameFromGroup() {
    SFXManager::PlayClick();
    // Stored before the load, so the values are in place when the new screen reads them.
    SetResponseDetails();
    LevelManager::LoadLevel(Screens::GAME);
}

void Group::SetResponseDetails() {
    ResponseDetails::selectedGroupID = id;
    ResponseDetails::groupSelected = true;
    ResponseDetails::groupScore = score;
}

void Group::Describe(kf::JsonWriter& out) const {
    out.Set("id", id);
    out.Set("score", score);
}
