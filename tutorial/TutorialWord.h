#pragma once
// One item of the tutorial's bank: a game word that rises and snaps in the tutorial bank's slots.

#include "ingame/Word.h"

class TutorialWord : public Word {};
