/*
 * Brings an address to its comparison form in three steps: zero-width characters are dropped, ICU
 * folds width, accents and case, and white space is cut from both ends. White space inside stays.
 * If ICU reports a failure, the text comes back as it was.
 */
#include "EmailAddress.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "AccountRules.h"

namespace kanafall::server {

namespace {

bool IsZeroWidth(UChar32 c) {
    return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

}  // namespace

std::string EmailAddress::Normalise(std::string_view text) {
    if (AccountRules::Utf8Length(text) == std::string_view::npos) return std::string(text);
    icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString visible;
    // Moves by whole code points, so a surrogate pair is never split.
    for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
        UChar32 c = source.char32At(i);
        if (!IsZeroWidth(c)) visible.append(c);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString folded = folding->normalize(visible, status);
    if (U_FAILURE(status)) return std::string(text);
    int32_t begin = 0;
    int32_t end = folded.length();
    while (begin < end && u_isUWhiteSpace(folded.char32At(begin)))
        begin = folded.moveIndex32(begin, 1);
    // end is exclusive, so the character before it is tested; text of only white space ends up
    // empty.
    while (end > begin) {
        int32_t previous = folded.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(folded.char32At(previous))) break;
        end = previous;
    }
    std::string out;
    folded.tempSubStringBetween(begin, end).toUTF8String(out);
    return out;
}

}  // namespace kanafall::server
