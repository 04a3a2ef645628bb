#pragma once
// The engine reads text with the codec the game and the server share.
#include "common/Utf8.h"
