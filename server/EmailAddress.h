#pragma once

#include <string>
#include <string_view>

namespace kanafall::server {

// The one form in which an e-mail address is stored and compared, so that addresses a reader
// cannot tell apart (a full-width letter, a composed or decomposed accent, a no-break or
// ideographic space around it, a zero-width space inside it, another letter case) name one account.
class EmailAddress {
  public:
    // NFKC with case folding, zero-width characters removed and Unicode white space trimmed.
    // Text that is not valid UTF-8 comes back unchanged (no address accepts it).
    static std::string Normalise(std::string_view text);
};

}  // namespace kanafall::server
