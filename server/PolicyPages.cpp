/*
 * Serves the operator's policy pages, or built-in ones in their place. Terms() and Privacy() both
 * go through Page(), which looks in the configured folder on each call and falls back to the
 * built-in text when there is no regular file or it cannot be opened. The built-in pages are put
 * together on first use and then kept.
 */
#include "PolicyPages.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "Log.h"

namespace kanafall::server {

namespace {

// Both arguments go into the page as they are, without escaping, so callers pass finished HTML.
// The title is used twice, in the head and as the heading.
std::string Plain(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           title +
           "</title>\n<style>body{font-family:sans-serif;max-width:40em;margin:2em auto;padding:0 1em;"
           "line-height:1.5;color:#1a2340;background:#fff}</style>\n</head>\n<body>\n<h1>" +
           title + "</h1>\n" + body + "</body>\n</html>\n";
}

}  // namespace

const std::string& PolicyPages::DefaultTerms() {
    // Built once, even when several threads make the first call together, so Page() can take it by
    // reference.
    static const std::string page =
        Plain("Terms of use",
              "<p>This Kanafall server has not published terms of use of its own. Ask the people who run it "
              "for them.</p>\n"
              "<p>The game is played with an account on this server: keep your password to yourself, and "
              "use the game to learn, not to overload or break into the server.</p>\n"
              "<p>To the operator: put your own page in the data directory as <code>pages/terms.html</code> "
              "and it is served here instead of this one.</p>\n");
    return page;
}

const std::string& PolicyPages::DefaultPrivacy() {
    static const std::string page = Plain(
        "Privacy policy",
        "<p>This Kanafall server has not published a privacy policy of its own. This is what the "
        "server keeps:</p>\n<ul>\n"
        "<li>your e-mail address and a one-way hash of your password (never the password itself);</li>\n"
        "<li>your login tokens, as hashes, until they run out;</li>\n"
        "<li>the decks in your library, your best score for each group of words, and the days you "
        "played;</li>\n"
        "<li>the time of a password reset request, and the network address of recent failed logins, "
        "to slow down guessing.</li>\n</ul>\n"
        "<p>Ask the people who run this server what they do with it, and to remove your account.</p>\n"
        "<p>To the operator: put your own page in the data directory as <code>pages/privacy.html</code> "
        "and it is served here instead of this one.</p>\n");
    return page;
}

std::string PolicyPages::Terms() const {
    return Page(TERMS_FILE, DefaultTerms());
}

std::string PolicyPages::Privacy() const {
    return Page(PRIVACY_FILE, DefaultPrivacy());
}

std::string PolicyPages::Page(const char* file, const std::string& fallback) const {
    // With an empty folder the path would be the bare file name, looked up in the working
    // directory.
    if (folder.empty()) return fallback;
    const std::filesystem::path path = folder / file;
    std::error_code ec;
    // The error_code form makes a failed lookup return false instead of throwing, so it leads to
    // the default page too.
    if (!std::filesystem::is_regular_file(path, ec)) return fallback;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that exists but cannot be opened leaves the stream failed without end-of-file, and
    // lands here. An empty file does not: it is served as an empty page.
    if (!in.good() && !in.eof()) {
        Log::Error("cannot read " + path.string() + ": serving the default page");
        return fallback;
    }
    return text.str();
}

}  // namespace kanafall::server
