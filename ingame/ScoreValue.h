#pragma once
// Marks the score label of the game-over overlay's high-score element.

#include "platform/core/Component.h"

class ScoreValue : public kf::Component {};
