#pragma once
// What the game asks of the operating system: its own version, the local time zone, and opening a
// web address in the player's browser.

#include <cstdint>
#include <functional>
#include <string>

namespace kf {

class System {
  public:
    static std::string AppVersion();
    // How far the device's clock is ahead of UTC right now, in minutes (540 in Japan, -300 in New
    // York in winter, -240 in summer): the local zone as TZ and the system set it.
    static int UtcOffsetMinutes();
    // Today's date on the device's clock, in its local zone: "2027-01-03".
    static std::string LocalDate();
    // The wall clock those two read, in seconds since 1970; the system's when empty. Tests set
    // their own (an empty function gives the system's back).
    static void SetClock(std::function<std::int64_t()> unixSeconds);
    // Opens an http:// or https:// address with xdg-open (or the program named by
    // KANAFALL_OPEN_URL_COMMAND), passed as one argument and never through a shell. Returns false,
    // with an error logged, when the address is refused or the program cannot be started.
    static bool OpenUrl(const std::string& url);
};

}  // namespace kf
