#pragma once
// A small JSON file private to the player (the stored settings, the kept word lists, the queued
// score saves): one object, read whole with what went wrong told apart, and written whole
// through PrivateFile (temp file, fsync, rename; mode 0600).

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/core/Value.h"

namespace kf {

class JsonFile {
  public:
    enum class State {
        Read,        // a JSON object, in `value`
        Missing,     // no file: nothing is logged
        Unreadable,  // there but not read: a folder, a link, no permission, longer than allowed
        NotJson,     // read, but not JSON text
        NotObject,   // JSON, but not an object
    };
    // What becomes of a file that is there but not read as an object (it is logged either way).
    enum class IfDamaged {
        Leave,     // left as it is; the next write replaces it
        SetAside,  // renamed to "<file>.damaged-<time>", so nothing of it is lost
    };
    struct Contents {
        State state = State::Missing;
        Value value;  // the object when read; an empty object otherwise
    };
    static constexpr std::size_t ANY_SIZE = std::numeric_limits<std::size_t>::max();

    // `what` names the file in the log line ("Stored settings").
    static Contents Read(const std::filesystem::path& file, std::size_t maxBytes, IfDamaged damaged,
                         const std::string& what);
    // False, with the failure logged, when the file could not be written (the old one then stays).
    static bool Write(const std::filesystem::path& file, const Value& value, const std::string& what);
    // The same for a value's text (Value::Dump), when the writer measured it first.
    static bool WriteText(const std::filesystem::path& file, const std::string& text,
                          const std::string& what);
    // A missing file is no failure.
    static void Remove(const std::filesystem::path& file);
};

}  // namespace kf
