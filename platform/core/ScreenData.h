#pragma once
// What a screen file describes: object trees (the screen's own objects and its templates) and,
// per component, its settings. Templates stay valid for as long as anything holds them, so a
// component can keep creating copies after the screen that defined them is gone.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Required.h"
#include "platform/core/Value.h"

namespace kf {

// A screen file that cannot be used; the message names the file and the object.
class ScreenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ObjectDesc;
struct TemplateTable;

struct ComponentDesc {
    std::string type;
    Value settings;
};

struct ObjectDesc {
    std::string name;
    std::string tag;
    bool active = true;
    bool survive = false;
    Vec3 position;
    Vec2 size;
    Vec2 pivot{0.5f, 0.5f};
    float scale = 1.0f;
    float rotation = 0.0f;     // degrees, counter-clockwise
    bool tapsThrough = false;  // a UI decoration that lets taps reach what is under it
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

// A template: a described object tree, with the table of templates its settings may name.
class Template {
  public:
    // `table` is owned by the engine's screen cache and outlives every object made from it.
    Template(std::string name, ObjectDesc root, const TemplateTable* table, std::string file)
        : name(std::move(name)), root(std::move(root)), table(table), file(std::move(file)) {}
    const std::string& Name() const { return name; }
    const ObjectDesc& Root() const { return root; }
    const TemplateTable* Table() const { return table; }
    const std::string& File() const { return file; }

  private:
    std::string name;
    ObjectDesc root;
    const TemplateTable* table;
    std::string file;
};

using TemplateRef = std::shared_ptr<const Template>;

struct TemplateTable {
    std::map<std::string, TemplateRef> templates;
    TemplateRef Find(const std::string& name) const {
        auto it = templates.find(name);
        return it == templates.end() ? nullptr : it->second;
    }
};

// One component's settings as a screen file gives them. Getters return the fallback when a
// setting is absent; a setting of the wrong kind, or a template that does not exist, throws.
// Every setting given must be read: the engine fails the screen over one the component ignored.
// A structure inside the settings is read through Section and Each, which hand it out as settings
// of its own, held to the same rules: its keys are named by their path ("states[1].duration").
class ComponentSettings {
  public:
    // `requirements`, when given, collects the component's Require() lookups for the engine.
    ComponentSettings(const Value& values, const TemplateTable* table, std::string where,
                      std::vector<std::shared_ptr<Requirement>>* requirements = nullptr)
        : values(values), table(table), where(std::move(where)), requirements(requirements) {}
    ComponentSettings(const ComponentSettings&) = delete;
    ComponentSettings& operator=(const ComponentSettings&) = delete;

    bool Has(const std::string& key) const { return values.Has(key); }
    float Float(const std::string& key, float fallback = 0.0f) const;
    int Int(const std::string& key, int fallback = 0) const;
    bool Bool(const std::string& key, bool fallback = false) const;
    std::string String(const std::string& key, const std::string& fallback = "") const;
    std::vector<std::string> StringList(const std::string& key) const;
    // An object whose every value is a string; its keys are the component's to judge (animation
    // states, for one). Empty when the setting is absent.
    std::map<std::string, std::string> StringMap(const std::string& key) const;
    Color ColorValue(const std::string& key, Color fallback = {}) const;  // [r,g,b,a] 0..1
    Vec2 Vec2Value(const std::string& key, Vec2 fallback = {}) const;
    Vec3 Vec3Value(const std::string& key, Vec3 fallback = {}) const;
    // A list of `minCount` to `maxCount` numbers; empty when the setting is absent.
    std::vector<float> FloatList(const std::string& key, std::size_t minCount, std::size_t maxCount) const;
    // A template named by the setting; throws when the setting or the template is missing.
    TemplateRef Template(const std::string& key) const;
    // Like Template, but gives null when the setting is absent.
    TemplateRef OptionalTemplate(const std::string& key) const;
    // Templates named by a list of names; empty when the setting is absent.
    std::vector<TemplateRef> TemplateList(const std::string& key) const;
    // The object under `key` as settings of its own; null when absent.
    const ComponentSettings* Section(const std::string& key) const;
    // Each object of the list under `key` as settings of its own, in order; empty when absent.
    std::vector<std::reference_wrapper<const ComponentSettings>> Each(const std::string& key) const;
    // Throws naming the component and, inside a structure, the structure's path.
    [[noreturn]] void Fail(const std::string& message) const;

    // An object (with a T, unless T is Object) that the screen must have; see Required.h.
    template <class T>
    Required<T> Require(const std::string& path) const {
        auto slot = std::make_shared<typename Required<T>::Slot>(path, typeid(T), where);
        if (requirements) requirements->push_back(slot);
        return Required<T>(slot);
    }

    // Throws for the first setting that no getter asked for, here or in a structure handed out.
    void CheckAllRead() const;

  private:
    // A structure at `path` inside the settings of `parent`.
    ComponentSettings(const Value& values, const ComponentSettings& parent, std::string path);
    const Value* Use(const std::string& key) const;
    // The key's full path, as messages name it.
    std::string PathOf(const std::string& key) const;
    // Both name the component only: the message names the path itself.
    [[noreturn]] void Throw(const std::string& message) const;
    [[noreturn]] void FailSetting(const std::string& key, const std::string& what) const;
    const ComponentSettings& Nested(const Value& value, std::string path) const;

    const Value& values;
    const TemplateTable* table;
    std::string where;
    std::vector<std::shared_ptr<Requirement>>* requirements;
    // Empty for the component's own settings.
    std::string path;
    mutable std::set<std::string> read;
    // The structures handed out, by path; checked with these settings.
    mutable std::map<std::string, std::unique_ptr<ComponentSettings>> sections;
};

// Reads a screen file's text into its objects and templates. `file` is used in error messages.
struct ScreenData {
    std::string file;
    std::vector<ObjectDesc> objects;
    std::shared_ptr<TemplateTable> templates;
};

// Parses one object tree; throws ScreenError naming `file` and the object.
ObjectDesc ParseObjectDesc(const Value& v, const std::string& file, const std::string& parentPath);

}  // namespace kf
