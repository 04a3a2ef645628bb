#pragma once
// Plays the field from a keyboard: typed romaji (or an input method's kana) selects the first
// unselected block carrying that unit, lowest row first; Enter submits the guess as a quick
// second tap would, Backspace drops the last pending letter or else the last selected block.
// Escape is the pause button's (the window's keyboard presses it). Keys are read only while a
// game is being played: not while paused or after game over.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/RomajiReader.h"

class Block;

class KeyboardPlay : public kf::Component {
  public:
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    // What a piece of kana selects; public for the driver and tests that feed it directly.
    void Take(const kf::RomajiReader::Kana& kana);
    void Submit();
    void EraseBack();

  private:
    bool Playing() const;
    // The first unselected block that carries `unit`, lowest row first, then leftmost lane.
    static Block* FindBlock(const std::string& unit);
    void Select(Block& b);
    void Deselect(Block& b);

    kf::RomajiReader reader;
    // The blocks this keyboard selected, in order, so Backspace and a joining kana know them.
    std::vector<kf::Ref<Block>> selected;
    // The unit typed last (in both scripts when no block matched it) and the block it selected.
    std::vector<std::string> lastUnits;
    kf::Ref<Block> lastBlock;
};
