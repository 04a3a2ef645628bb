#pragma once

#include <string>
#include <string_view>

namespace kanafall::server {

// How catalogue search compares text: players type on phones and with Japanese input methods, so
// "CAFÉ", "café" and full-width "ＣＡＦＥ" must all find "Café".
class SearchText {
  public:
    // Lower case for Latin (ASCII, Latin-1, Latin Extended-A), Greek and Cyrillic capitals, and
    // full-width ASCII letters, digits and signs folded to their plain forms. Bytes that are not
    // valid UTF-8 are kept as they are.
    static std::string Fold(std::string_view text);
    // The search box's text without the spaces a keyboard adds around it (ASCII and ideographic).
    static std::string Trim(std::string_view text);
};

}  // namespace kanafall::server
