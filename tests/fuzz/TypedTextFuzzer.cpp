// The keyboard's reader: any words, any field and any typed text give a reading whose blocks are
// blocks of the field, each once, carrying the units of the word read, in order; and the word
// read is one the field can spell whole.
//
// Input: the first line holds the words (separated by spaces, a word's units by "|"), the second
// the units of the field's blocks (separated by spaces), the rest is the typed text.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/RomajiReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::vector<std::string> Split(std::string_view text, char by) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(by, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = kf::fuzz::Bytes(data, size);
    std::size_t firstEnd = input.find('\n');
    std::string_view wordsLine = input.substr(0, firstEnd);
    std::string_view rest =
        firstEnd == std::string_view::npos ? std::string_view() : input.substr(firstEnd + 1);
    std::size_t secondEnd = rest.find('\n');
    std::string_view fieldLine = rest.substr(0, secondEnd);
    std::string_view typed =
        secondEnd == std::string_view::npos ? std::string_view() : rest.substr(secondEnd + 1);

    std::vector<std::vector<std::string>> words;
    for (const std::string& w : Split(wordsLine, ' '))
        words.push_back(Split(w, '|'));
    const std::vector<std::string> field = Split(fieldLine, ' ');

    kf::RomajiReader::Reading r = kf::RomajiReader::Read(words, field, typed);
    if (r.word == kf::RomajiReader::NONE) {
        FUZZ_CHECK(r.blocks.empty() && !r.whole && r.pending.empty());
        return 0;
    }
    FUZZ_CHECK(r.word < words.size());
    const std::vector<std::string>& units = words[r.word];
    FUZZ_CHECK(r.blocks.size() <= units.size());
    FUZZ_CHECK(!r.whole || (r.blocks.size() == units.size() && r.pending.empty()));
    std::vector<bool> used(field.size(), false);
    for (std::size_t i = 0; i < r.blocks.size(); ++i) {
        FUZZ_CHECK(r.blocks[i] < field.size());
        FUZZ_CHECK(!used[r.blocks[i]]);
        used[r.blocks[i]] = true;
        FUZZ_CHECK(field[r.blocks[i]] == units[i]);
    }
    // The field holds a block for every unit of the word read.
    std::map<std::string, int> needed;
    for (const std::string& u : units)
        needed[u] += 1;
    for (const std::string& f : field)
        if (auto n = needed.find(f); n != needed.end()) n->second -= 1;
    for (const auto& [unit, missing] : needed)
        FUZZ_CHECK(missing <= 0);
    // The pending letters are the end of what was typed.
    std::vector<std::string> text = kf::RomajiReader::Normalise(typed);
    std::string joined;
    for (const std::string& c : text)
        joined += c;
    FUZZ_CHECK(joined.size() >= r.pending.size() &&
               joined.compare(joined.size() - r.pending.size(), std::string::npos, r.pending) == 0);
    return 0;
}
