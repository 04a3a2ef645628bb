#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kanafall::server {

using Fields = std::vector<std::pair<std::string, std::string>>;

// A request as the game's endpoints see it, whatever carried it.
struct HttpRequest {
    std::string method;
    // The request target as sent: the path and query, nothing decoded.
    std::string target;
    // The path, percent-decoded, without the query.
    std::string path;
    // Query values, percent-decoded with "+" as a space, in the order sent.
    Fields query;
    // False when a query value is not valid UTF-8 once decoded.
    bool queryIsText = true;
    // Header names as sent; look them up with Header(), which ignores case.
    Fields headers;
    std::string body;
    // The peer's address (no port), the key of per-client limits.
    std::string client;
    // Set by the HTTP layer once the client has closed the connection while its answer is
    // still being worked out; never set when the layer cannot tell.
    std::shared_ptr<const std::atomic<bool>> gone;

    bool ClientGone() const { return gone && gone->load(); }

    // The first header of that name, compared without regard to ASCII case; "" when absent.
    std::string_view Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    std::optional<std::string> Query(std::string_view name) const;
};

// An open file that an answer sends as its body, read as it is written; closed when the last
// answer holding it goes, unless the connection has taken it.
class OpenFile {
  public:
    OpenFile(int descriptor, uint64_t size) : descriptor(descriptor), size(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    uint64_t Size() const { return size; }
    // The descriptor, from now on the caller's to close.
    int Take();

  private:
    int descriptor;
    uint64_t size;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    // Unused when `file` is set.
    std::string body;
    Fields headers;
    std::shared_ptr<OpenFile> file;
};

// Hands a response back to the connection that asked; may be called from any thread, once.
using Reply = std::function<void(HttpResponse)>;

// Percent-decoding and the two form encodings a game may send.
class FormCodec {
  public:
    // "%41" becomes "A"; with plusIsSpace, "+" becomes " ". Malformed escapes are kept as they are.
    static std::string Decode(std::string_view text, bool plusIsSpace);
    // "a=1&b=2" into decoded pairs, "+" as a space.
    static Fields ParseUrlEncoded(std::string_view text);
    // The text fields of a multipart/form-data body; nullopt when the body or boundary is malformed.
    static std::optional<Fields> ParseMultipart(std::string_view contentType, std::string_view body);
    static std::optional<std::string> Find(const Fields& fields, std::string_view name);
};

}  // namespace kanafall::server
