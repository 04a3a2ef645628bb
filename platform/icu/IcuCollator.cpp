#include "platform/icu/IcuCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>
#include <string>

#include "platform/core/Log.h"

namespace kf {

struct IcuCollator::English {
    std::unique_ptr<icu::Collator> collator;
};

// English rather than the process's locale: the texts sorted are English meanings, and a POSIX
// locale would order them by character codes (every capital before every small letter).
IcuCollator::IcuCollator() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status) || !made) {
        Log::Error(std::string("Text collation unavailable: ") + u_errorName(status));
        return;
    }
    made->setStrength(icu::Collator::TERTIARY);
    english = std::make_unique<English>(English{std::move(made)});
}

IcuCollator::~IcuCollator() = default;

int IcuCollator::Compare(std::string_view a, std::string_view b) const {
    if (english) {
        UErrorCode status = U_ZERO_ERROR;
        UCollationResult result = english->collator->compareUTF8(
            icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    // Without collation data the list is still sorted, by character codes.
    return CodeOrderCollator().Compare(a, b);
}

}  // namespace kf
