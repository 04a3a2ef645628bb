#pragma once
// The tutorial's word bank: the game's bank over ten fixed words shown in list order, keeping
// the record of every word it makes, with no kanji panel.

#include <vector>

#include "ingame/WordSpawner.h"
#include "platform/core/CurrentInstance.h"

class WordSpawnerTutorial : public WordSpawner {
  public:
    static kf::CurrentInstance<WordSpawnerTutorial> item;
    // The list as the server would send it, read with the same reader.
    static const char* const TUTORIAL_WORDS;

    WordSpawnerTutorial();
    void Created() override;

    std::vector<WordDetail> GetWordDetails() const override;
};
