#pragma once
// Word entry: the guess built from the selected blocks and what a correct word sets off.

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"

class Block;
class BlockAnimations;
class Word;

class BlockController : public kf::Component {
  public:
    static kf::CurrentInstance<BlockController> item;

    kf::Ref<BlockAnimations> blockAnimations;
    // The current guess of the word bank (a list that lives for the whole run).
    std::vector<std::string>* guessChain = nullptr;
    std::string convertedGuess;

    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void AddToGuess(const Block& b);
    // Takes the last unit of the guess back when its block is deselected.
    void DropFromGuess(const std::string& unit);
    std::string ConvertGuessToString() const;
    // The word the selection spells; none when the guess is empty or its blocks are no longer
    // all selected on the field.
    Word* GetCorrectlySpelledWord() const;
    void HandleCorrectEntry(Word& w);

  private:
    // True when the selected blocks on the field carry exactly the units of the guess.
    bool SelectionIsTheGuess() const;
};
