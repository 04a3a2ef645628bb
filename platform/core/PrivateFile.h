#pragma once
// Small files private to the player (mode 0600, folders 0700), each written whole: a kill at any
// moment leaves the old contents or the new ones, never a mix. The stored settings, the cached
// word lists and the queued score saves are kept this way (through JsonFile.h).

#include <cstddef>
#include <filesystem>
#include <string>

namespace kf {

class PrivateFile {
  public:
    // Writes `text` to a temp file beside `file`, syncs it, renames it over `file` and syncs the
    // folder; missing folders are made. False, with an error logged, when any step fails (the
    // old file then stays as it was); the log line names the file as `what`.
    static bool Write(const std::filesystem::path& file, const std::string& text,
                      const std::string& what = "File");
    // What a read found: the whole text, or why there is none.
    struct Contents {
        enum class State {
            Read,
            Missing,
            // There but not read: not a regular file (a folder, a link), not readable, or
            // longer than was asked for. `fault` says which, for a log line.
            Unreadable,
        };
        State state = State::Missing;
        std::string text;
        std::string fault;
    };
    // The whole file, if it is a regular file of at most `maxBytes`; nothing is logged (the
    // reader says what it does with a file it could not read).
    static Contents Load(const std::filesystem::path& file, std::size_t maxBytes);
    // Removes the file; a missing file is no failure.
    static void Remove(const std::filesystem::path& file);
};

}  // namespace kf
