#pragma once
// A mark: lets code find this part of a layout. No data, no behaviour.

#include "platform/core/Component.h"

class DeckCover : public kf::Component {};
