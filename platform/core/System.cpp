/*
 * Answers date and time-zone questions from one replaceable clock, and opens web addresses outside
 * the game. UtcOffsetMinutes and LocalDate both go through LocalTime, so a clock given to SetClock
 * moves them together, while the zone rules still come from the system. OpenUrl checks the address
 * first, then either calls into the browser page or starts a separate program, without waiting for
 * it to end.
 */
#include "platform/core/System.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/core/Log.h"

#if defined(__EMSCRIPTEN__)
// In a browser the address opens in a new tab, with no way back to the game's page from it.
EM_JS(int, kanafall_open_in_new_tab, (const char* url), {
    if (typeof window == "undefined") return 0;
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});
#else
extern char** environ;
#endif

namespace kf {
namespace {

// `prefix` must be lower case, as only `text` is folded. The cast matters because tolower is
// undefined for negative char values.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool IsWebAddress(const std::string& url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else {
        return false;
    }
    if (url.size() == rest) return false;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::function<std::int64_t()>& WallClock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

bool LocalTime(std::tm& local) {
    const std::time_t now = WallClock() ? static_cast<std::time_t>(WallClock()()) : std::time(nullptr);
    return ::localtime_r(&now, &local) != nullptr;
}

}  // namespace

std::string System::AppVersion() {
    return KANAFALL_VERSION;
}

int System::UtcOffsetMinutes() {
    std::tm local{};
    if (!LocalTime(local)) return 0;
    // tm_gmtoff is in seconds east of UTC: 19800 gives 330.
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string System::LocalDate() {
    std::tm local{};
    if (!LocalTime(local)) return {};
    char text[16];
    // strftime returns the length written, which is 10 for a four-digit year; any other result
    // gives an empty date.
    if (std::strftime(text, sizeof text, "%Y-%m-%d", &local) != 10) return {};
    return text;
}

void System::SetClock(std::function<std::int64_t()> unixSeconds) {
    WallClock() = std::move(unixSeconds);
}

bool System::OpenUrl(const std::string& url) {
    if (!IsWebAddress(url)) {
        Log::Error("Refused to open an address that is not a plain http or https address");
        return false;
    }
#if defined(__EMSCRIPTEN__)
    if (!kanafall_open_in_new_tab(url.c_str())) {
        Log::Error("Could not open an address: no browser window");
        return false;
    }
    return true;
#else
    const char* custom = std::getenv("KANAFALL_OPEN_URL_COMMAND");
    std::string program = custom && *custom ? custom : "xdg-open";
    // argv takes writable char pointers, hence the copy of the const address.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp searches PATH and returns the error number itself, so errno is not consulted.
    const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Error("Could not start " + program + " to open an address: " + std::strerror(error));
        return false;
    }
    // The browser may stay up for as long as it likes; a waiter reaps it so no zombie is left,
    // without a SIGCHLD handler that would steal other children's exit statuses.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the program started; its exit status is discarded.
    return true;
#endif
}

}  // namespace kf
