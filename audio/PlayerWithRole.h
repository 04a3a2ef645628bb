#pragma once
// The music and effects managers each drive one player on their own object, picked by its role.

#include <string_view>

#include "platform/core/AudioPlayer.h"
#include "platform/core/Object.h"

// The first player on `object` with `role`; failing that, its first player of any role, so an
// object set up with a single unnamed player still sounds.
inline kf::AudioPlayer* PlayerWithRole(kf::Object& object, std::string_view role) {
    kf::AudioPlayer* found = nullptr;
    for (kf::AudioPlayer* player : object.GetComponents<kf::AudioPlayer>()) {
        if (player->Role() == role) return player;
        if (!found) found = player;
    }
    return found;
}
