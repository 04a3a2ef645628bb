/*
 * Finds header and query values in a request and turns encoded form text into name and value
 * pairs. Header names match without regard to ASCII case, form and query names exactly.
 * URL-encoded text is split before it is decoded, while multipart text is cut at its boundary and
 * kept as sent. OpenFile holds a descriptor until Take hands it over or the destructor closes it.
 */
#include "HttpMessage.h"

#include <unistd.h>

#include <algorithm>

namespace kanafall::server {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size check comes first because this std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Lets Decode tell a non-digit from the digit 0.
    return -1;
}

std::string_view Trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The value of `name=` among the "; "-separated parameters of a header value, unquoted.
std::optional<std::string> HeaderParameter(std::string_view value, std::string_view name) {
    // The search starts after the first ";", so the leading "form-data" or media type is never
    // taken for a parameter.
    size_t at = 0;
    while ((at = value.find(';', at)) != std::string_view::npos) {
        ++at;
        std::string_view rest = Trim(value.substr(at));
        size_t equals = rest.find('=');
        if (equals == std::string_view::npos || !EqualsIgnoringCase(Trim(rest.substr(0, equals)), name))
            continue;
        std::string_view v = Trim(rest.substr(equals + 1));
        if (!v.empty() && v.front() == '"') {
            size_t close = v.find('"', 1);
            // A quote that never closes counts as no parameter, whereas name="" gives an empty
            // string.
            if (close == std::string_view::npos) return std::nullopt;
            return std::string(v.substr(1, close - 1));
        }
        return std::string(v.substr(0, v.find(';')));
    }
    return std::nullopt;
}

}  // namespace

OpenFile::~OpenFile() {
    // 0 is a valid descriptor; only the -1 left by Take means there is nothing to close.
    if (descriptor >= 0) ::close(descriptor);
}

int OpenFile::Take() {
    int taken = descriptor;
    descriptor = -1;
    return taken;
}

std::string_view HttpRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoringCase(key, name)) return value;
    }
    // An empty view also stands for a header sent with no value; HasHeader tells the two apart. A
    // found view points into this request's headers and must not outlive them.
    return {};
}

bool HttpRequest::HasHeader(std::string_view name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
}

std::optional<std::string> HttpRequest::Query(std::string_view name) const {
    return FormCodec::Find(query, name);
}

std::string FormCodec::Decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must be inside the text: "%41" has size 3, so 0 + 2 < 3 holds and 4 * 16 + 1
        // gives 65, "A". A trailing "%4" fails the test and is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += plusIsSpace && c == '+' ? ' ' : c;
    }
    return out;
}

Fields FormCodec::ParseUrlEncoded(std::string_view text) {
    Fields fields;
    size_t start = 0;
    // At the last pair end is text.size(), so start becomes one more than that and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            std::string_view key = pair.substr(0, equals);
            std::string_view value =
                equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
            // Decoding after the split keeps an escaped "%26" or "%3D" inside its value. "a"
            // without "=" gives an empty value.
            fields.emplace_back(Decode(key, true), Decode(value, true));
        }
        start = end + 1;
    }
    return fields;
}

std::optional<Fields> FormCodec::ParseMultipart(std::string_view contentType, std::string_view body) {
    auto boundary = HeaderParameter(contentType, "boundary");
    if (!boundary || boundary->empty()) return std::nullopt;
    std::string delimiter = "--" + *boundary;
    size_t at = body.find(delimiter);
    if (at == std::string_view::npos) return std::nullopt;
    Fields fields;
    for (;;) {
        // Here at is the start of a delimiter, on the first pass and on each later one.
        at += delimiter.size();
        if (body.substr(at, 2) == "--") return fields;  // the closing delimiter
        if (body.substr(at, 2) != "\r\n") return std::nullopt;
        at += 2;
        size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string_view::npos) return std::nullopt;
        std::string_view partHeaders = body.substr(at, headersEnd - at);
        size_t contentStart = headersEnd + 4;
        // The line break before a delimiter belongs to the delimiter, so it is left out of the
        // content.
        size_t next = body.find("\r\n" + delimiter, contentStart);
        if (next == std::string_view::npos) return std::nullopt;
        std::optional<std::string> name;
        size_t line = 0;
        while (line <= partHeaders.size()) {
            size_t lineEnd = partHeaders.find("\r\n", line);
            if (lineEnd == std::string_view::npos) lineEnd = partHeaders.size();
            std::string_view header = partHeaders.substr(line, lineEnd - line);
            size_t colon = header.find(':');
            if (colon != std::string_view::npos &&
                EqualsIgnoringCase(Trim(header.substr(0, colon)), "Content-Disposition")) {
                name = HeaderParameter(header.substr(colon + 1), "name");
            }
            line = lineEnd + 2;
        }
        // A part without a name is skipped, but the parts after it are still read.
        if (name) fields.emplace_back(*name, std::string(body.substr(contentStart, next - contentStart)));
        // Steps over the line break onto the "--" of the next delimiter, where the loop expects to
        // start.
        at = next + 2;
    }
}

std::optional<std::string> FormCodec::Find(const Fields& fields, std::string_view name) {
    for (const auto& [key, value] : fields) {
        // With "a=1&a=2" this returns "1", as a copy that does not depend on the fields.
        if (key == name) return value;
    }
    return std::nullopt;
}

}  // namespace kanafall::server
