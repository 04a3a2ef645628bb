/*
 * Reads the JSON of a screen and refuses what it does not understand with a ScreenError that names
 * the place. ParseObjectDesc turns an object and its children into ObjectDesc values and keeps
 * each component's JSON whole. ComponentSettings gives typed access to a set of settings: its
 * getters look keys up through Use, which remembers them, and CheckAllRead fails on a key that was
 * not asked for, so it has to run after the component has read its settings. A missing setting
 * yields a fallback or an empty result, except in Template, while one of the wrong type throws.
 */
#include "platform/core/ScreenData.h"

#include <cmath>
#include <limits>

namespace kf {
namespace {

// Accepts an array of minCount to maxCount finite numbers. On false, `out` may hold the numbers
// before the bad one, so use it only on success.
bool NumberList(const Value& v, std::size_t minCount, std::size_t maxCount, std::vector<float>& out) {
    if (!v.IsArray() || v.Size() < minCount || v.Size() > maxCount) return false;
    out.clear();
    for (const auto& item : v.Items()) {
        if (!item.IsNumber() || !std::isfinite(item.AsNumber())) return false;
        out.push_back(static_cast<float>(item.AsNumber()));
    }
    return true;
}

}  // namespace

// A nested section starts its own record of read keys and sections, but takes over the parent's
// template table and `where`, so its errors name the same place.
ComponentSettings::ComponentSettings(const Value& values, const ComponentSettings& parent, std::string path)
    : values(values),
      table(parent.table),
      where(parent.where),
      requirements(parent.requirements),
      path(std::move(path)) {}

// In section "grid.rows[1]" the key "size" gives "grid.rows[1].size"; at the top it is just
// "size".
std::string ComponentSettings::PathOf(const std::string& key) const {
    return path.empty() ? key : path + "." + key;
}

// Adds the section's path itself; Throw leaves it out, for messages that already carry a full
// path.
void ComponentSettings::Fail(const std::string& message) const {
    throw ScreenError(where + ": " + (path.empty() ? "" : path + ": ") + message);
}

void ComponentSettings::Throw(const std::string& message) const {
    throw ScreenError(where + ": " + message);
}

// The getters go on to use the value right after calling this, so it must not return.
void ComponentSettings::FailSetting(const std::string& key, const std::string& what) const {
    Throw("setting '" + PathOf(key) + "' " + what);
}

const Value* ComponentSettings::Use(const std::string& key) const {
    // Noted even when the key is absent, which does not matter to CheckAllRead, as that goes by
    // the fields that are present.
    read.insert(key);
    return values.Find(key);
}

void ComponentSettings::CheckAllRead() const {
    for (const auto& [key, value] : values.Fields()) {
        (void)value;
        // "type" picks the component; "comment" is for the screen's reader, at any depth.
        if ((key == "type" && path.empty()) || key == "comment" || read.count(key)) continue;
        FailSetting(key, "is not read by this component");
    }
    // Sections that were opened check their own keys. One that was never asked for fails above, as
    // its key was not read.
    for (const auto& [at, section] : sections)
        section->CheckAllRead();
}

const ComponentSettings& ComponentSettings::Nested(const Value& value, std::string at) const {
    // Keyed by the full path, so asking twice for a section gives the same object and its read
    // marks add up. The lookup comes before `at` is moved into the new object. That object is on
    // the heap, so references to it stay good when more sections are added.
    auto& slot = sections[at];
    if (!slot) slot.reset(new ComponentSettings(value, *this, std::move(at)));
    return *slot;
}

// nullptr means the section is absent, which differs from an empty object {}: that gives a section
// whose getters return their fallbacks.
const ComponentSettings* ComponentSettings::Section(const std::string& key) const {
    const Value* v = Use(key);
    if (!v) return nullptr;
    if (!v->IsObject()) FailSetting(key, "must be an object");
    return &Nested(*v, PathOf(key));
}

std::vector<std::reference_wrapper<const ComponentSettings>> ComponentSettings::Each(
    const std::string& key) const {
    std::vector<std::reference_wrapper<const ComponentSettings>> out;
    const Value* v = Use(key);
    if (!v) return out;
    if (!v->IsArray()) FailSetting(key, "must be a list of objects");
    std::size_t index = 0;
    for (const auto& item : v->Items()) {
        // Gives each item a path such as "grid.rows[0]", which is both its key in `sections` and
        // its name in errors.
        std::string at = PathOf(key) + "[" + std::to_string(index++) + "]";
        if (!item.IsObject()) Throw("setting '" + at + "' must be an object");
        out.emplace_back(Nested(item, std::move(at)));
    }
    return out;
}

std::map<std::string, std::string> ComponentSettings::StringMap(const std::string& key) const {
    std::map<std::string, std::string> out;
    const Value* v = Use(key);
    if (!v) return out;
    if (!v->IsObject()) FailSetting(key, "must be an object of strings");
    // Use marks only the map's own key, so CheckAllRead does not look at the names inside, and
    // "comment" is an entry like the rest here.
    for (const auto& [name, item] : v->Fields()) {
        if (!item.IsString()) FailSetting(key + "." + name, "must be a string");
        out[name] = item.AsString();
    }
    return out;
}

float ComponentSettings::Float(const std::string& key, float fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    if (!v->IsNumber() || !std::isfinite(v->AsNumber())) FailSetting(key, "must be a number");
    return static_cast<float>(v->AsNumber());
}

int ComponentSettings::Int(const std::string& key, int fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    double d = v->AsNumber(std::numeric_limits<double>::quiet_NaN());
    // 3.0 passes and 3.5 fails, since its floor is 3. The limit of 2e9 keeps the cast within a
    // 32-bit int, whose maximum is 2147483647, and also turns away infinity, which equals its own
    // floor.
    if (!v->IsNumber() || d != std::floor(d) || std::abs(d) > 2e9) FailSetting(key, "must be an integer");
    return static_cast<int>(d);
}

bool ComponentSettings::Bool(const std::string& key, bool fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    if (!v->IsBool()) FailSetting(key, "must be true or false");
    return v->AsBool();
}

std::string ComponentSettings::String(const std::string& key, const std::string& fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    if (!v->IsString()) FailSetting(key, "must be a string");
    return v->AsString();
}

std::vector<std::string> ComponentSettings::StringList(const std::string& key) const {
    std::vector<std::string> out;
    const Value* v = Use(key);
    if (!v) return out;
    if (!v->IsArray()) FailSetting(key, "must be a list of strings");
    for (const auto& item : v->Items()) {
        if (!item.IsString()) FailSetting(key, "must be a list of strings");
        out.push_back(item.AsString());
    }
    return out;
}

Color ComponentSettings::ColorValue(const std::string& key, Color fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    std::vector<float> n;
    if (!NumberList(*v, 3, 4, n)) FailSetting(key, "must be a colour [r, g, b] or [r, g, b, a]");
    // Alpha is 1 when left out: [1, 0, 0] gives {1, 0, 0, 1}.
    return {n[0], n[1], n[2], n.size() > 3 ? n[3] : 1.0f};
}

Vec2 ComponentSettings::Vec2Value(const std::string& key, Vec2 fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    std::vector<float> n;
    if (!NumberList(*v, 2, 2, n)) FailSetting(key, "must be [x, y]");
    return {n[0], n[1]};
}

Vec3 ComponentSettings::Vec3Value(const std::string& key, Vec3 fallback) const {
    const Value* v = Use(key);
    if (!v) return fallback;
    std::vector<float> n;
    if (!NumberList(*v, 2, 3, n)) FailSetting(key, "must be [x, y] or [x, y, z]");
    // With two numbers z becomes 0, not the z of the fallback.
    return {n[0], n[1], n.size() > 2 ? n[2] : 0.0f};
}

std::vector<float> ComponentSettings::FloatList(const std::string& key, std::size_t minCount,
                                                std::size_t maxCount) const {
    const Value* v = Use(key);
    // A missing list is empty even when minCount is above 0, so callers must allow for fewer
    // numbers than that.
    if (!v) return {};
    std::vector<float> n;
    // In the message, equal limits read as "4 numbers" and others as "2 to 4 numbers".
    if (!NumberList(*v, minCount, maxCount, n))
        FailSetting(
            key, "must be a list of " +
                     (minCount == maxCount ? std::to_string(minCount)
                                           : std::to_string(minCount) + " to " + std::to_string(maxCount)) +
                     " numbers");
    return n;
}

TemplateRef ComponentSettings::Template(const std::string& key) const {
    // A first look that only tells a missing key apart, so that the result is never nullptr.
    if (!Use(key)) Throw("missing template setting '" + PathOf(key) + "'");
    return OptionalTemplate(key);
}

TemplateRef ComponentSettings::OptionalTemplate(const std::string& key) const {
    const Value* v = Use(key);
    if (!v) return nullptr;
    if (!v->IsString()) FailSetting(key, "must name a template");
    // Without a table no name can be found, so a named template fails. nullptr is returned only
    // for a missing key.
    TemplateRef found = table ? table->Find(v->AsString()) : nullptr;
    if (!found) Throw("template '" + v->AsString() + "' (setting '" + PathOf(key) + "') does not exist");
    return found;
}

std::vector<TemplateRef> ComponentSettings::TemplateList(const std::string& key) const {
    std::vector<TemplateRef> out;
    // A missing key gives an empty list, and one unknown name fails the whole list. Order and
    // repeats are kept.
    for (const std::string& name : StringList(key)) {
        TemplateRef found = table ? table->Find(name) : nullptr;
        if (!found) Throw("template '" + name + "' (setting '" + PathOf(key) + "') does not exist");
        out.push_back(std::move(found));
    }
    return out;
}

// Builds the description of one object and, by recursion, of its children. The first fault throws,
// so no partial description is returned. Fields that are left out keep the defaults of ObjectDesc.
ObjectDesc ParseObjectDesc(const Value& v, const std::string& file, const std::string& parentPath) {
    auto fail = [&](const std::string& path, const std::string& message) -> void {
        throw ScreenError(file + ": object '" + path + "': " + message);
    };
    ObjectDesc desc;
    const Value* name = v.Find("name");
    // Serves as the path until the name is known: a nameless child of "menu" is reported as
    // "menu/?".
    std::string guess = parentPath.empty() ? "?" : parentPath + "/?";
    if (!v.IsObject()) fail(guess, "must be a JSON object");
    if (!name || !name->IsString() || name->AsString().empty()) fail(guess, "needs a name");
    desc.name = name->AsString();
    std::string path = parentPath.empty() ? desc.name : parentPath + "/" + desc.name;

    // Goes through the fields present instead of looking up known ones, so a misspelt key reaches
    // the last branch and is reported.
    for (const auto& [key, value] : v.Fields()) {
        std::vector<float> n;
        if (key == "name") continue;
        if (key == "tag") {
            if (!value.IsString()) fail(path, "tag must be a string");
            desc.tag = value.AsString();
        } else if (key == "active") {
            if (!value.IsBool()) fail(path, "active must be true or false");
            desc.active = value.AsBool();
        } else if (key == "survive") {
            if (!value.IsBool()) fail(path, "survive must be true or false");
            desc.survive = value.AsBool();
        } else if (key == "position") {
            if (!NumberList(value, 2, 3, n)) fail(path, "position must be [x, y] or [x, y, z]");
            desc.position = {n[0], n[1], n.size() > 2 ? n[2] : 0.0f};
        } else if (key == "size") {
            if (!NumberList(value, 2, 2, n)) fail(path, "size must be [w, h]");
            desc.size = {n[0], n[1]};
        } else if (key == "pivot") {
            if (!NumberList(value, 2, 2, n)) fail(path, "pivot must be [x, y]");
            desc.pivot = {n[0], n[1]};
        } else if (key == "scale") {
            if (!value.IsNumber()) fail(path, "scale must be a number");
            desc.scale = static_cast<float>(value.AsNumber());
        } else if (key == "rotation") {
            if (!value.IsNumber() || !std::isfinite(value.AsNumber()))
                fail(path, "rotation must be a number");
            desc.rotation = static_cast<float>(value.AsNumber());
        } else if (key == "tapsThrough") {
            if (!value.IsBool()) fail(path, "tapsThrough must be true or false");
            desc.tapsThrough = value.AsBool();
        } else if (key == "components") {
            if (!value.IsArray()) fail(path, "components must be a list");
            for (const auto& c : value.Items()) {
                // Only the type is checked here. The whole value is stored with "type" still in
                // it, so the other settings are unchecked at this point.
                const Value* type = c.Find("type");
                if (!type || !type->IsString()) fail(path, "every component needs a type");
                desc.components.push_back({type->AsString(), c});
            }
        } else if (key == "children") {
            if (!value.IsArray()) fail(path, "children must be a list");
            // Hands down the full path, so a fault three levels deep is reported under a path such
            // as "menu/list/row".
            for (const auto& child : value.Items())
                desc.children.push_back(ParseObjectDesc(child, file, path));
        } else if (key == "comment") {
            // Skipped without a look at its type, so a comment may be any JSON value.
            continue;
        } else {
            fail(path, "unknown field '" + key + "'");
        }
    }
    return desc;
}

}  // namespace kf
