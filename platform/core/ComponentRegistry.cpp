/*
 * Keeps two process-wide tables that go opposite ways: from a name to the factory that makes a
 * component, and from a C++ type back to its name. Building and checking a screen go through the
 * first, log messages and tools through the second, and engines share both.
 */
#include "platform/core/ComponentRegistry.h"

#include "platform/core/AudioPlayer.h"
#include "platform/core/Collider.h"
#include "platform/core/ui/Animator.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Camera.h"
#include "platform/core/ui/Canvas.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"
#include "platform/core/ui/Slider.h"
#include "platform/core/ui/TextInput.h"

namespace kf {

ComponentRegistry::Tables& ComponentRegistry::GetTables() {
    // Built on the first call, so registering works even from a static initialiser that runs
    // before this file's own statics.
    static Tables tables;
    return tables;
}

void ComponentRegistry::Add(const std::string& name, std::type_index type, Factory factory) {
    auto& t = GetTables();
    // A type registered under two names can be created by either, while NameOf gives the later
    // one.
    t.factories[name] = std::move(factory);
    t.names.insert_or_assign(type, name);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto& t = GetTables();
    auto it = t.factories.find(name);
    return it == t.factories.end() ? nullptr : it->second();
}

bool ComponentRegistry::Known(const std::string& name) {
    return GetTables().factories.count(name) > 0;
}

const std::string& ComponentRegistry::NameOf(const Component& component) {
    return NameOf(std::type_index(typeid(component)));
}

const std::string& ComponentRegistry::NameOf(std::type_index type) {
    // The result is a reference, so the empty answer needs a string that outlives the call.
    static const std::string UNREGISTERED;
    auto& t = GetTables();
    auto it = t.names.find(type);
    return it == t.names.end() ? UNREGISTERED : it->second;
}

// The Engine constructor calls this too, so a second engine puts the platform's factories back
// over a replacement registered under one of these names.
void RegisterPlatformComponents() {
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<Label>("Label");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<TextInput>("TextInput");
    ComponentRegistry::Register<ScrollArea>("ScrollArea");
    ComponentRegistry::Register<Animator>("Animator");
    ComponentRegistry::Register<Collider>("Collider");
    ComponentRegistry::Register<AudioPlayer>("AudioPlayer");
}

}  // namespace kf
