#pragma once
// Reads romaji as it is typed, letter by letter, and hands out kana as soon as a syllable is
// complete: "n", "e" gives ね at the "e". ICU's Latin-Hiragana and Latin-Katakana transliterators
// do the conversion; this class only decides where a syllable ends (a vowel, a doubled
// consonant for っ, "nn" or "n'" or n before a consonant for ん) and brings the keyboard
// spellings ICU reads otherwise ("si", "tu", "hu", "sya", ...) to the ones it reads as meant.
// Kana typed through an input method passes through as it is; "-" is the long-vowel mark.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kf {

class RomajiReader {
  public:
    // One complete piece of kana in both scripts (the same text twice for typed kana).
    struct Kana {
        std::string hiragana;
        std::string katakana;
        bool operator==(const Kana&) const = default;
    };

    RomajiReader();
    ~RomajiReader();
    RomajiReader(const RomajiReader&) = delete;
    RomajiReader& operator=(const RomajiReader&) = delete;

    // Takes typed text; gives the kana it completed, in order.
    std::vector<Kana> Feed(std::string_view typed);
    // Ends what is pending: a lone "n" becomes ん, an unfinished consonant is dropped.
    std::vector<Kana> Flush();
    // Drops the last pending letter; false when nothing was pending.
    bool EraseBack();
    void Clear() { pending.clear(); }
    const std::string& Pending() const { return pending; }

    // The conversion of one complete romaji syllable (or run of them) in both scripts.
    Kana Convert(std::string_view romaji) const;

  private:
    void Emit(std::string_view romaji, std::vector<Kana>& out) const;
    // Hands out every syllable the pending letters complete.
    void Settle(std::vector<Kana>& out);

    struct Transliterators;
    std::string pending;
};

}  // namespace kf
