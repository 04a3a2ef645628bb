#pragma once
// Plays the field from a keyboard. The text typed since the last entry is read against the words
// of the bank that the field can spell (kf::RomajiReader): while it writes the start of one of
// them, that word's blocks for the kana typed whole are selected, in the word's own script; text
// that starts no word selects nothing, and the guess strip says so. Enter submits the guess as a
// quick second tap would, Backspace takes back the last typed character (or, with nothing typed,
// the last selected block), Escape and the clear button drop what is half typed. Keys are read
// only while a game is being played: not while paused or after game over.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

class Block;

class KeyboardPlay : public kf::Component {
  public:
    static kf::CurrentInstance<KeyboardPlay> item;

    void Created() override;
    void Update() override;
    void Describe(kf::JsonWriter& out) const override;

    // Public for the driver and tests that feed it directly.
    void Type(const std::string& text);
    void Submit();
    void EraseBack();
    // Forgets the typed text; the blocks it selected stay as they are (the clear button, which
    // calls this, has already cleared them).
    void DropTyped();

    // The text typed since the last entry, and whether it starts a word that can be spelled.
    // A tap since the last key makes the typed text old news: it is read afresh from the next key.
    const std::string& Typed() const { return typed; }
    bool SpellsAWord() const { return typed.empty() || matches || !GuessIsOurs(); }
    // Letters typed after the last whole kana.
    std::string Pending() const { return GuessIsOurs() ? pending : std::string(); }

  private:
    bool Playing() const;
    // Reads the typed text again and brings the selection to what it spells.
    void Reread();
    // Whether the guess is still the one this keyboard left: the blocks selected before typing
    // began, then its own, each still selected.
    bool GuessIsOurs() const;
    void Select(Block& b);
    void Deselect(Block& b);

    std::string typed;
    bool matches = true;
    std::string pending;
    // The guess as it was when typing began (taps before it), which the typed text goes on from.
    std::vector<std::string> before;
    // The blocks the typed text selected, in order.
    std::vector<kf::Ref<Block>> selected;
};
