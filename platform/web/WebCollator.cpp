/*
 * Asks the page to order two texts, passed with byte lengths because a string_view need not end in
 * a zero.
 */
#include "platform/web/WebCollator.h"

extern "C" int kf_web_collate(const char* a, int aLength, const char* b, int bLength);

namespace kf {

int WebCollator::Compare(std::string_view a, std::string_view b) const {
    int order = kf_web_collate(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace kf
