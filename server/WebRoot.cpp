#include "WebRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "Log.h"

namespace kanafall::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";
constexpr std::string_view INDEX = "index.html";
// Names without a content hash: a browser may keep them this long before it asks again.
constexpr const char* SHORT_CACHE = "public, max-age=300";
constexpr const char* LONG_CACHE = "public, max-age=31536000, immutable";

// The headers every answer under /play/ carries.
void Guard(HttpResponse& res) {
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    res.headers.emplace_back("Content-Security-Policy", WebRoot::POLICY);
}

HttpResponse Plain(int status, std::string text) {
    HttpResponse res;
    res.status = status;
    res.contentType = TEXT_TYPE;
    res.body = std::move(text);
    Guard(res);
    return res;
}

HttpResponse Redirect(std::string location) {
    HttpResponse res = Plain(301, "moved to " + location + "\n");
    res.headers.emplace_back("Location", std::move(location));
    return res;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One segment of the path as a file name: percent-decoded, and nothing when it is not a plain
// name (a dot segment, a malformed escape, or a slash, backslash or NUL, escaped or not).
std::optional<std::string> SegmentName(std::string_view raw) {
    std::string name;
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            int high = i + 2 < raw.size() ? HexValue(raw[i + 1]) : -1;
            int low = i + 2 < raw.size() ? HexValue(raw[i + 2]) : -1;
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '/' || c == '\\' || c == '\0') return std::nullopt;
        name += c;
    }
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

// True when `path` is `root` or inside it; both are canonical.
bool Within(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Whether Accept-Encoding takes `coding`: by its own entry, else by "*"; q=0 refuses it.
bool Accepts(std::string_view header, std::string_view coding) {
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        return s;
    };
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    std::optional<bool> own;
    std::optional<bool> any;
    while (!header.empty()) {
        size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        size_t semicolon = item.find(';');
        std::string name = lower(trim(item.substr(0, semicolon)));
        bool wanted = true;
        if (semicolon != std::string_view::npos) {
            std::string params = lower(item.substr(semicolon + 1));
            size_t q = params.find("q=");
            if (q != std::string::npos) {
                // q=0, q=0.0, q=0.000: refused; any other weight is a yes.
                std::string_view weight = trim(std::string_view(params).substr(q + 2));
                weight = weight.substr(0, weight.find_first_of(" \t;"));
                wanted = weight.find_first_not_of("0.") != std::string_view::npos;
            }
        }
        if (name == coding || (coding == "gzip" && name == "x-gzip")) {
            own = wanted;
        } else if (name == "*") {
            any = wanted;
        }
    }
    return own.value_or(any.value_or(false));
}

// The file's validator: its size and change time, so a file replaced in place gets a new one.
std::string EntityTag(const struct stat& info, std::string_view coding) {
    char text[64];
    int64_t nanos = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    std::snprintf(text, sizeof text, "\"%llx-%llx%s%s\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(nanos), coding.empty() ? "" : "-",
                  std::string(coding).c_str());
    return text;
}

// If-None-Match names this tag (weakly compared) or "*".
bool Matches(std::string_view header, const std::string& tag) {
    std::string_view bare = std::string_view(tag);
    while (!header.empty()) {
        size_t start = header.find_first_not_of(" \t,");
        if (start == std::string_view::npos) break;
        header.remove_prefix(start);
        if (header.front() == '*') return true;
        if (header.substr(0, 2) == "W/") header.remove_prefix(2);
        size_t end = header.find(',');
        std::string_view one = header.substr(0, end);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t'))
            one.remove_suffix(1);
        if (one == bare) return true;
        if (end == std::string_view::npos) break;
        header.remove_prefix(end);
    }
    return false;
}

// A canonical regular file inside `root`, or nothing.
std::optional<fs::path> Resolve(const fs::path& candidate, const fs::path& root) {
    std::error_code ec;
    fs::path real = fs::canonical(candidate, ec);
    if (ec || !Within(real, root) || !fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

std::string Extension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return "";
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// A part of the name (between dots or dashes, the extension aside) that is 8 to 64 lowercase
// hex digits with both a letter and a digit in it: a content hash, as a build names its files.
bool CarriesHash(std::string_view name) {
    size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    while (!stem.empty()) {
        size_t cut = stem.find_first_of(".-");
        std::string_view part = stem.substr(0, cut);
        stem = cut == std::string_view::npos ? std::string_view() : stem.substr(cut + 1);
        if (part.size() < 8 || part.size() > 64) continue;
        bool digit = false;
        bool letter = false;
        bool hex = true;
        for (char c : part) {
            digit = digit || (c >= '0' && c <= '9');
            letter = letter || (c >= 'a' && c <= 'f');
            hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        }
        if (hex && digit && letter) return true;
    }
    return false;
}

}  // namespace

WebRoot::WebRoot(const fs::path& folder) {
    std::error_code ec;
    root = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(root, ec)) {
        throw std::runtime_error("--web-root " + folder.string() + " is not a folder that can be read");
    }
    if (!fs::is_regular_file(root / INDEX, ec)) {
        Log::Warn("--web-root " + root.string() + " has no index.html: /play/ answers 404");
    }
    Log::Info("serving the browser game from " + root.string() + " at /play/");
}

bool WebRoot::Claims(std::string_view target) {
    std::string_view path = target.substr(0, target.find('?'));
    return path == PREFIX || (path.size() > PREFIX.size() && path.substr(0, PREFIX.size()) == PREFIX &&
                              path[PREFIX.size()] == '/');
}

std::string WebRoot::ContentType(std::string_view fileName) {
    static const std::pair<const char*, const char*> TYPES[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"json", "application/json"},
        {"webmanifest", "application/manifest+json"},
        {"css", "text/css; charset=utf-8"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"txt", TEXT_TYPE},
    };
    std::string ext = Extension(fileName);
    for (const auto& [known, type] : TYPES) {
        if (ext == known) return type;
    }
    return "application/octet-stream";
}

std::string WebRoot::CacheControl(std::string_view fileName) {
    std::string ext = Extension(fileName);
    // What decides which version of the game runs is always asked for again (answered 304
    // while it is the same).
    if (ext == "html" || ext == "webmanifest" || fileName == "manifest.json" || fileName == "sw.js" ||
        fileName == "service-worker.js") {
        return "no-cache";
    }
    return CarriesHash(fileName) ? LONG_CACHE : SHORT_CACHE;
}

HttpResponse WebRoot::Answer(const HttpRequest& request) const {
    try {
        return Serve(request);
    } catch (const std::exception& e) {
        Log::Error("internal error on " + request.path + ": " + e.what());
        return Plain(500, "internal error\n");
    }
}

HttpResponse WebRoot::Serve(const HttpRequest& request) const {
    if (request.method != "GET" && request.method != "HEAD") {
        HttpResponse res = Plain(405, "only GET and HEAD here\n");
        res.headers.emplace_back("Allow", "GET, HEAD");
        return res;
    }
    std::string_view target = request.target;
    size_t question = target.find('?');
    std::string_view path = target.substr(0, question);
    std::string_view query = question == std::string_view::npos ? "" : target.substr(question);
    if (path == PREFIX) return Redirect(std::string(PREFIX) + "/" + std::string(query));

    // Each segment is decoded alone, so an escaped slash can never join two into one.
    std::string_view rest = path.substr(PREFIX.size() + 1);
    fs::path file = root;
    std::string name;
    bool folder = rest.empty() || rest.back() == '/';
    if (folder && !rest.empty()) {
        rest.remove_suffix(1);
        if (rest.empty()) return Plain(400, "not a path to a file\n");
    }
    for (size_t start = 0; !rest.empty();) {
        size_t slash = rest.find('/', start);
        auto segment =
            SegmentName(rest.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (!segment) return Plain(400, "not a path to a file\n");
        file /= *segment;
        name = *segment;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (folder) {
        file /= INDEX;
        name = INDEX;
    }
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec || !Within(real, root)) return Plain(404, "not found\n");
    if (fs::is_directory(real, ec)) {
        // A folder asked for without its slash: its index.html names what it loads relative to it.
        if (!folder && Resolve(real / INDEX, root))
            return Redirect(std::string(path) + "/" + std::string(query));
        return Plain(404, "not found\n");
    }
    if (!fs::is_regular_file(real, ec)) return Plain(404, "not found\n");

    // The pre-compressed copy beside the file, when the client takes it.
    std::string_view acceptEncoding = request.Header("Accept-Encoding");
    fs::path chosen = real;
    std::string coding;
    for (auto [suffix, label] : {std::pair{".br", "br"}, std::pair{".gz", "gzip"}}) {
        if (!Accepts(acceptEncoding, label)) continue;
        if (auto copy = Resolve(real.string() + suffix, root)) {
            chosen = *copy;
            coding = label;
            break;
        }
    }

    int fd = ::open(chosen.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        return Plain(404, "not found\n");
    }
    HttpResponse res;
    res.contentType = ContentType(name);
    Guard(res);
    res.headers.emplace_back("Cache-Control", CacheControl(name));
    res.headers.emplace_back("Vary", "Accept-Encoding");
    std::string tag = EntityTag(info, coding);
    res.headers.emplace_back("ETag", tag);
    if (!coding.empty()) res.headers.emplace_back("Content-Encoding", coding);
    if (Matches(request.Header("If-None-Match"), tag)) {
        ::close(fd);
        res.status = 304;
        res.contentType.clear();
        return res;
    }
    if (static_cast<uint64_t>(info.st_size) > MAX_FILE_BYTES) {
        ::close(fd);
        Log::Error(chosen.string() + " is larger than " + std::to_string(MAX_FILE_BYTES) +
                   " bytes: not served");
        return Plain(500, "this file is too large to serve\n");
    }
    // Sent as it is read, a piece at a time: a large file costs a connection no more memory
    // than a small one.
    res.file = std::make_shared<OpenFile>(fd, static_cast<uint64_t>(info.st_size));
    return res;
}

}  // namespace kanafall::server
