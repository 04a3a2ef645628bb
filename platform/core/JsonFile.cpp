/*
 * Turns a file load and a JSON parse into one state plus a value. Reading goes load, parse, object
 * check; the first step that fails sets the state, and a file that is there but gives no object is
 * then logged and, if asked, renamed away. Writing and removing go straight to PrivateFile, and no
 * state is kept between calls.
 */
#include "platform/core/JsonFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"

namespace kf {
namespace {

void SetAside(const std::filesystem::path& file, const std::string& what) {
    // The time counts whole seconds, so a second damaged copy within one second gets "-1" added, a
    // third "-2".
    const std::string base = file.string() + ".damaged-" + std::to_string(std::time(nullptr));
    std::string aside = base;
    std::error_code ec;
    // Numbered on while the name is taken. A name that cannot be looked at (too long, a folder
    // that may not be searched) is tried as it is: the rename then says why it failed.
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
        aside = base + "-" + std::to_string(n);
    // A rename replaces an existing file of the target name, which is why a free name is looked
    // for first.
    if (std::rename(file.c_str(), aside.c_str()) != 0) {
        Log::Error(what + " damaged and could not be set aside (" + std::string(std::strerror(errno)) +
                   "): " + file.string());
        return;
    }
    Log::Error(what + " damaged, set aside: " + file.string());
}

}  // namespace

JsonFile::Contents JsonFile::Read(const std::filesystem::path& file, std::size_t maxBytes, IfDamaged damaged,
                                  const std::string& what) {
    // Each failure below changes only the state, so the caller still gets this empty object.
    Contents contents{State::Missing, Value::MakeObject()};
    PrivateFile::Contents read = PrivateFile::Load(file, maxBytes);
    if (read.state == PrivateFile::Contents::State::Missing) return contents;

    std::string fault;
    if (read.state == PrivateFile::Contents::State::Unreadable) {
        contents.state = State::Unreadable;
        fault = read.fault;
    } else if (std::optional<Value> parsed = Value::Parse(read.text, &fault); !parsed) {
        contents.state = State::NotJson;
    } else if (!parsed->IsObject()) {
        // Text such as "[1,2]" ends here: it parses, but as an array.
        contents.state = State::NotObject;
        fault = "not a JSON object";
    } else {
        contents.state = State::Read;
        contents.value = std::move(*parsed);
        return contents;
    }
    // Only the three damaged states get this far; an unreadable file is renamed too, not just bad
    // JSON.
    if (damaged == IfDamaged::SetAside) {
        SetAside(file, what);
    } else {
        Log::Error(what + " unreadable (" + fault + "), not used: " + file.string());
    }
    return contents;
}

bool JsonFile::Write(const std::filesystem::path& file, const Value& value, const std::string& what) {
    return WriteText(file, value.Dump(), what);
}

bool JsonFile::WriteText(const std::filesystem::path& file, const std::string& text,
                         const std::string& what) {
    return PrivateFile::Write(file, text, what);
}

void JsonFile::Remove(const std::filesystem::path& file) {
    PrivateFile::Remove(file);
}

}  // namespace kf
