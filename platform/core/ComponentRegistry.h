#pragma once
// Component types by the names screen files use. The platform registers its own (Label, Image,
// Button, ...); the game registers its components at start-up.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/core/Component.h"

namespace kf {

class ComponentRegistry {
  public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    static void Register(const std::string& name) {
        Add(name, typeid(T), [] { return std::make_unique<T>(); });
    }
    static void Add(const std::string& name, std::type_index type, Factory factory);
    static std::unique_ptr<Component> Create(const std::string& name);  // null when unknown
    static bool Known(const std::string& name);
    // "" when unregistered; the name stays as long as the type is not registered again.
    static const std::string& NameOf(const Component& component);
    static const std::string& NameOf(std::type_index type);

  private:
    struct Tables {
        std::map<std::string, Factory> factories;
        std::map<std::type_index, std::string> names;
    };
    static Tables& GetTables();
};

// Registers the platform's own component types (idempotent).
void RegisterPlatformComponents();

}  // namespace kf
