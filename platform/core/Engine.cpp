/*
 * Runs the game: builds objects from JSON screen descriptions, steps them frame by frame, routes
 * pointer input to them and removes them. LoadScreen, Step, Instantiate and Tap each make this
 * engine the current one for their duration through Running, so static lookups resolve to it.
 * Removal has two stages: Destroy marks a subtree and queues its root, and RunRemovals later calls
 * Removed and frees the objects. A screen is read and validated into a cache before SwapScreen
 * replaces the old objects, and a load asked for during a frame or another load waits in
 * pendingScreen.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/EngineLocal.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/ScreenOrder.h"
#include "platform/core/Widget.h"
#include "platform/core/ui/Camera.h"
#include "platform/core/ui/Canvas.h"

namespace kf {
namespace {

// Live engines, latest last; an engine running a frame, a load or a tap is pushed again on top.
std::vector<Engine*>& EngineStack() {
    // Built on first use, so an engine made while another file's statics are initialised still
    // finds the stack ready.
    static std::vector<Engine*> stack;
    return stack;
}
// The top of the stack, read on every Time and lookup shortcut: kept apart so reading it costs
// no more than reading a pointer.
Engine* currentEngine = nullptr;

// The game state kept per engine follows the running engine.
void SetCurrent(Engine* engine) {
    // Nested pushes of one engine, such as a Tap inside a Step, end here and skip the switch of
    // per-engine state.
    if (engine == currentEngine) return;
    // Needs both the outgoing and the incoming engine, so it runs before currentEngine is
    // overwritten.
    engine_local::Switch(currentEngine, engine);
    currentEngine = engine;
}

void PushEngine(Engine* engine) {
    EngineStack().push_back(engine);
    SetCurrent(engine);
}

// Reads the top again after an entry was taken from anywhere in the stack; an empty stack leaves
// no current engine.
void SyncCurrent() {
    SetCurrent(EngineStack().empty() ? nullptr : EngineStack().back());
}

// Looks beside the executable, then one folder up, then falls back to the path compiled in: for
// /opt/game/bin/app that is /opt/game/bin/screens, then /opt/game/screens.
std::filesystem::path DefaultScreensDir() {
    std::error_code ec;
    // The error_code overload reports a missing /proc entry through `ec` instead of throwing, and
    // the fallback is used.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir : {exe.parent_path() / "screens", exe.parent_path().parent_path() / "screens"})
            if (std::filesystem::is_directory(dir, ec)) return dir;
    }
    return KANAFALL_SOURCE_SCREENS_DIR;
}

// Screen names and includes come from code and from the driver: keep them inside the folder.
bool SafeRelativeName(const std::string& name) {
    // A NUL inside the name would end the path early at the system call, so another file than the
    // one named would be opened.
    if (name.empty() || name.find('\0') != std::string::npos || name.front() == '/') return false;
    std::filesystem::path p(name);
    // Whole path parts are compared: "menu/..x" passes, "menu/../x" does not.
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

// Checks the top level of the file and the form of its include list; what templates and objects
// hold is checked by CollectTemplates and ReadScreen. `label` serves the error messages, and each
// failure is a ScreenError.
Value ReadJsonFile(const std::filesystem::path& path, const std::string& label) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScreenError(label + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto parsed = Value::Parse(text.str(), &error);
    if (!parsed || !parsed->IsObject()) throw ScreenError(label + ": not a JSON object: " + error);
    // A screen file holds these and nothing else: a misspelt "objcts" would load an empty screen.
    for (const auto& [key, value] : parsed->Fields()) {
        // Notes for people may stand in the file under this key; nothing reads them.
        if (key == "comment") continue;
        if (key != "include" && key != "templates" && key != "objects")
            throw ScreenError(label + ": '" + key + "' is not a part of a screen file");
    }
    if (const Value* includes = parsed->Find("include")) {
        if (!includes->IsArray()) throw ScreenError(label + ": include must be a list of screen names");
        for (const auto& inc : includes->Items())
            if (!inc.IsString()) throw ScreenError(label + ": include must be a list of screen names");
    }
    return *parsed;
}

void CollectTemplates(const Value& file, const std::string& label, TemplateTable& table) {
    const Value* templates = file.Find("templates");
    if (!templates) return;
    if (!templates->IsObject()) throw ScreenError(label + ": templates must be an object");
    for (const auto& [name, desc] : templates->Fields()) {
        // Works on a copy because the file is const; a template without a name of its own takes
        // its key as the name.
        Value named = desc;
        if (!named.Has("name")) named.Set("name", name);
        ObjectDesc root = ParseObjectDesc(named, label, "");
        // Assignment, not insertion: a template collected later replaces an earlier one of the
        // same name. The template is given the table's address, so the table must stay where it
        // is; ReadScreen holds it by shared_ptr, which keeps it in place when ScreenData moves.
        table.templates[name] = std::make_shared<Template>(name, std::move(root), &table, label);
    }
}

std::string Described(const Requirement& r) {
    // A requirement typed as Object asks for nothing but the object itself, so no component is
    // named.
    if (r.Type() == std::type_index(typeid(Object))) return "'" + r.Path() + "'";
    std::string type = ComponentRegistry::NameOf(r.Type());
    // An unregistered type has an empty registry name, so the language's own type name stands in.
    return "'" + r.Path() + "' with a " + (type.empty() ? r.Type().name() : type);
}

// Configures a component from its screen settings; every setting given must be read.
void ConfigureFrom(Component& component, const ComponentDesc& desc, const TemplateTable* table,
                   const std::string& where, std::vector<std::shared_ptr<Requirement>>* requirements) {
    // `requirements` may be null, as when Validate configures the templates of an included file.
    ComponentSettings settings(desc.settings, table, where, requirements);
    component.ConfigureOnce(settings);
    // Must follow ConfigureOnce: only then is it known which settings were asked for, and a
    // misspelt one is left over unread.
    settings.CheckAllRead();
}

// Follows a path one name per level. Siblings may share a name: if the first "row" has no "icon",
// "row/icon" is tried in the next "row" before giving up.
const ObjectDesc* FindChildDesc(const ObjectDesc& desc, std::string_view path) {
    std::size_t slash = path.find('/');
    // Without a slash the position is npos, and substr then takes the whole path as the head.
    std::string_view head = path.substr(0, slash);
    for (const ObjectDesc& child : desc.children) {
        if (child.name != head) continue;
        if (slash == std::string_view::npos) return &child;
        if (const ObjectDesc* found = FindChildDesc(child, path.substr(slash + 1))) return found;
    }
    return nullptr;
}

bool CarriesWhatIsRequired(const ObjectDesc& desc, const Requirement& r) {
    // Accepting null means the object alone is enough, whatever components it carries.
    if (r.Accepts(nullptr)) return true;
    for (const auto& cd : desc.components) {
        // A description holds only type names, so a throwaway component is made to test its type;
        // it is neither configured nor attached.
        auto component = ComponentRegistry::Create(cd.type);
        if (component && r.Accepts(component.get())) return true;
    }
    return false;
}

// Whether the screen's own objects meet a requirement, searched as Find searches the loaded screen.
bool ScreenMeets(const std::vector<ObjectDesc>& objects, const Requirement& r) {
    std::string_view path = r.Path();
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    // The first name of the path may be at any depth, but the rest must follow from child to
    // child. A std::function lets the visitor call itself.
    std::function<bool(const ObjectDesc&)> visit = [&](const ObjectDesc& d) {
        if (d.name == head) {
            const ObjectDesc* target =
                slash == std::string_view::npos ? &d : FindChildDesc(d, path.substr(slash + 1));
            // A name match without the right component does not end the search, since another
            // object may share the path.
            if (target && CarriesWhatIsRequired(*target, r)) return true;
        }
        for (const ObjectDesc& child : d.children)
            if (visit(child)) return true;
        return false;
    };
    for (const ObjectDesc& o : objects)
        if (visit(o)) return true;
    return false;
}

}  // namespace

Engine::Engine(EngineOptions opts) : options(std::move(opts)) {
    // Comes first, so that code run by the rest of the constructor sees this engine as current.
    // The entry stays until the destructor, which leaves the latest engine current between frames.
    PushEngine(this);
    RegisterPlatformComponents();
    screensDir = options.screensDir.empty() ? DefaultScreensDir() : options.screensDir;
    prefs = std::make_unique<PrefsStore>(options.prefsFile);
    routines.SetHttp(
        [this](const HttpRequest& request) -> HttpRequestId {
            // Requests are recorded even without an HTTP client, in which case the id returned is
            // 0. `http` is read on each call, so a client set after construction is used.
            if (recordRequests) sentRequests.push_back(request);
            return http ? http->Start(request) : 0;
        },
        [this](HttpRequestId id) {
            if (http) http->Cancel(id);
        });
}

Engine::~Engine() {
    {
        // Components that are removed now still see their own engine, whichever is current.
        Running running(*this);
        tearingDown = true;
        // Destroy only marks and queues, so `objects` does not change under this loop; children go
        // with their roots.
        for (const auto& o : objects)
            if (!o->parent && !o->removing) Destroy(o.get());
        RunRemovals();
        // Drops what is left, such as an object that a Removed callback made during the removals.
        objects.clear();
        instances.clear();
    }
    // Engines may go in any order: none is left pointing at this one.
    std::erase(EngineStack(), this);
    SyncCurrent();
    // Comes after SyncCurrent, which may still pass this engine to engine_local::Switch as the
    // outgoing one.
    engine_local::Forget(this);
}

Engine::Running::Running(Engine& engine) : engine(engine) {
    PushEngine(&engine);
}

Engine::Running::~Running() {
    auto& stack = EngineStack();
    // Looks for this engine's latest entry instead of popping the top, because an engine made
    // inside the scope sits above it. With A running and B made meanwhile the stack is A, A, B:
    // the second A goes and B stays current.
    auto it = std::find(stack.rbegin(), stack.rend(), &engine);
    // A reverse iterator's base() is one element further on, so the next one's base is the element
    // found.
    if (it != stack.rend()) stack.erase(std::next(it).base());
    SyncCurrent();
}

Engine& Engine::Current() {
    if (!currentEngine) throw std::logic_error("no engine is running");
    return *currentEngine;
}

bool Engine::HasCurrent() {
    return currentEngine != nullptr;
}

// --- Current instances ------------------------------------------------------------------------

namespace current_instance {

// Slots are numbered across the whole process and not reused: the first CurrentInstance gets 0,
// the next 1. Each engine indexes its own `instances` by them.
std::size_t NewSlot() {
    static std::size_t next = 0;
    return next++;
}

Component* Get(std::size_t slot) {
    if (!currentEngine) return nullptr;
    const auto& instances = currentEngine->instances;
    // The list grows only when a slot is set, so a slot past its end was not set in this engine
    // and reads null.
    return slot < instances.size() ? instances[slot].Get() : nullptr;
}

// Stores with the engine that owns the component's object, which need not be the current one. The
// component must already be attached, since Obj() follows its object pointer.
void Set(std::size_t slot, Component* component) {
    auto& instances = component->Obj().GetEngine().instances;
    if (instances.size() <= slot) instances.resize(slot + 1);
    instances[slot] = component;
}

void Clear(std::size_t slot) {
    if (!currentEngine) return;
    auto& instances = currentEngine->instances;
    if (slot < instances.size()) instances[slot].Reset();
}

}  // namespace current_instance

// --- Objects ----------------------------------------------------------------------------------

Object& Engine::CreateObject(std::string name, Object* parent) {
    // Objects are held by unique_ptr, so their addresses survive growth of the list; parent and
    // child pointers and returned references rely on that.
    objects.push_back(std::make_unique<Object>(*this, std::move(name), nextSerial++));
    Object& o = *objects.back();
    if (parent) {
        // The links in both directions are plain pointers: `objects` owns parent and child alike.
        o.parent = parent;
        parent->children.push_back(&o);
    }
    ++hierarchyChanges;
    ++placeChanges;
    return o;
}

// Puts the component on both work lists in creation order. It leaves `unstarted` once started,
// `updating` once its Update proves to be the base's, and both on removal.
void Engine::RegisterComponent(Component* component) {
    updating.push_back(component);
    unstarted.push_back(component);
}

// Builds an object, its components, then its children, so `created` lists parents before children.
// A component that is unknown or badly configured is logged and left out, while its object is
// still built. Requirements are gathered here and bound by the caller through Resolve.
Object& Engine::Build(const ObjectDesc& desc, const TemplateTable* table, const std::string& file,
                      const std::string& parentPath, Object* parent, std::vector<Component*>& created,
                      Requirements& requirements) {
    Object& o = CreateObject(desc.name, parent);
    o.tag = desc.tag;
    o.activeSelf = desc.active;
    // These fields are written directly, so the change counters are raised by hand here and after
    // the placement fields.
    ++hierarchyChanges;
    o.localPosition = desc.position;
    o.size = desc.size;
    o.pivot = desc.pivot;
    o.scale = desc.scale;
    o.rotation = desc.rotation;
    ++placeChanges;
    o.tapsThrough = desc.tapsThrough;
    // Only a root can survive by itself, because SwapScreen keeps or destroys whole trees.
    o.survivesLoads = desc.survive && !parent;
    std::string path = parentPath.empty() ? desc.name : parentPath + "/" + desc.name;
    for (const auto& cd : desc.components) {
        auto component = ComponentRegistry::Create(cd.type);
        if (!component) {
            Log::Error(file + ": object '" + path + "': unknown component '" + cd.type + "'");
            continue;
        }
        try {
            ConfigureFrom(*component, cd, table, file + ": object '" + path + "' component '" + cd.type + "'",
                          &requirements);
        } catch (const ScreenError& e) {
            Log::Error(e.what());
            continue;
        }
        // Created is not called here: the callers do that from this list once everything is built
        // and bound.
        created.push_back(&o.AttachComponent(std::move(component), false));
    }
    for (const auto& child : desc.children)
        Build(child, table, file, path, &o, created, requirements);
    return o;
}

// Tries objects in creation order over the whole engine, not just the part being built, so the
// earliest match wins. Inactive objects count; those marked for removal do not.
bool Engine::Bind(Requirement& requirement) const {
    std::string_view path = requirement.Path();
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& o : objects) {
        if (o->removing || o->name != head) continue;
        Object* target = slash == std::string_view::npos ? o.get() : o->FindChild(path.substr(slash + 1));
        if (target && requirement.Bind(*target)) return true;
    }
    return false;
}

void Engine::Resolve(const Requirements& requirements) const {
    // A screen's own requirements were checked when it was read; a template's copy may still
    // land in a screen that lacks what it needs.
    for (const auto& r : requirements)
        if (!Bind(*r)) Log::Error(r->Where() + ": requires " + Described(*r) + ", which is not there");
}

Object& Engine::Instantiate(const TemplateRef& templ, Object* parent) {
    if (!templ) throw std::invalid_argument("Instantiate needs a template");
    return Instantiate(templ, templ->Root().position, parent);
}

Object& Engine::Instantiate(const TemplateRef& templ, Vec3 position, Object* parent) {
    if (!templ) throw std::invalid_argument("Instantiate needs a template");
    Running running(*this);
    std::vector<Component*> created;
    Requirements requirements;
    Object& root = Build(templ->Root(), templ->Table(), templ->File(), "", parent, created, requirements);
    // Renamed before Resolve, so a requirement on "Row" is not met by the root of this copy, which
    // is now "Row(Clone)".
    root.name = templ->Name() + "(Clone)";
    // Overrides the template's own flag: the copy goes at the next load unless it hangs under a
    // tree that survives.
    root.survivesLoads = false;
    root.localPosition = position;
    ++placeChanges;
    // Binding comes before Created, so a component can use what it requires from its first
    // callback on.
    Resolve(requirements);
    // Created runs once the whole copy exists, so a component can find its children.
    std::vector<Ref<Component>> refs(created.begin(), created.end());
    // Handles are needed because a Created may load a screen, and outside a frame that removes
    // objects at once.
    for (auto& ref : refs)
        if (Component* c = ref.Get()) c->Created();
    return root;
}

// Marks the whole subtree at once, so searches, updates and taps skip it from now on, but its
// memory stays valid until RunRemovals. A repeated call, or one on a child of a destroyed object,
// does nothing.
void Engine::Destroy(Object* object) {
    if (!object || object->removing) return;
    std::vector<Object*> stack{object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->removing = true;
        for (Object* child : o->children)
            stack.push_back(child);
    }
    // Only the root is queued, as RunRemovals walks down from it. A child destroyed before its
    // parent is queued separately, and both may be in one batch.
    pendingRemoval.push_back(object);
}

// The first name may match an object at any depth, in creation order; later names go from child to
// child. Unless inactive ones are included, both the first object and the one found must be active
// in the hierarchy, else the search goes on.
Object* Engine::Find(std::string_view nameOrPath, bool includeInactive) const {
    std::size_t slash = nameOrPath.find('/');
    std::string_view head = nameOrPath.substr(0, slash);
    for (const auto& o : objects) {
        if (o->removing || o->name != head) continue;
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        if (slash == std::string_view::npos) return o.get();
        Object* found = o->FindChild(nameOrPath.substr(slash + 1));
        if (found && (includeInactive || found->ActiveInHierarchy())) return found;
    }
    return nullptr;
}

// Lists matches in creation order, so its first entry is what FindWithTag returns for the same
// arguments.
std::vector<Object*> Engine::FindAllWithTag(std::string_view tag, bool includeInactive) const {
    std::vector<Object*> out;
    for (const auto& o : objects) {
        if (o->removing || o->tag != tag) continue;
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        out.push_back(o.get());
    }
    return out;
}

Object* Engine::FindWithTag(std::string_view tag, bool includeInactive) const {
    for (const auto& o : objects) {
        if (o->removing || o->tag != tag) continue;
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        return o.get();
    }
    return nullptr;
}

// --- Removal ----------------------------------------------------------------------------------

void Engine::RunRemovals() {
    // A Removed callback may destroy further objects. They land in the emptied queue and make
    // another batch, until none is left.
    while (!pendingRemoval.empty()) {
        std::vector<Object*> batch;
        batch.swap(pendingRemoval);
        // Children of a removed object go with it; pick the roots of this batch.
        std::vector<Object*> subtree;
        std::unordered_set<Object*> seen;
        for (Object* root : batch) {
            std::vector<Object*> stack{root};
            while (!stack.empty()) {
                Object* o = stack.back();
                stack.pop_back();
                // Skips what an earlier root of the batch has already brought in, so no object
                // gets Removed twice.
                if (!seen.insert(o).second) continue;
                subtree.push_back(o);
                // Pushed in reverse, so that children come off the stack in their own order.
                for (auto it = o->children.rbegin(); it != o->children.rend(); ++it)
                    stack.push_back(*it);
            }
        }
        // A first pass runs every Removed callback while the whole batch is still alive and
        // linked, so a component can still reach its parent or children.
        for (Object* o : subtree) {
            std::vector<Ref<Component>> comps;
            for (const auto& c : o->components)
                comps.emplace_back(c.get());
            for (auto& ref : comps)
                if (Component* c = ref.Get()) c->Removed();
        }
        // The second pass ends lives: routines stop, handles read null, and no callback of these
        // components follows.
        std::unordered_set<Component*> dropped;
        for (Object* o : subtree) {
            for (const auto& c : o->components) {
                routines.StopAll(c.get());
                c->Retire();
                dropped.insert(c.get());
            }
            o->EndLife();
            // A parent that stays must forget this child; a parent in the same batch is about to
            // be freed with its list.
            if (o->parent && !seen.count(o->parent)) std::erase(o->parent->children, o);
        }
        // Both work lists hold plain pointers, so they are purged before the objects that own the
        // components are freed below.
        std::erase_if(updating, [&](Component* c) { return dropped.count(c) > 0; });
        std::erase_if(unstarted, [&](Component* c) { return dropped.count(c) > 0; });
        std::erase_if(objects, [&](const std::unique_ptr<Object>& o) { return seen.count(o.get()) > 0; });
    }
}

// --- Screens ----------------------------------------------------------------------------------

std::filesystem::path Engine::ResourcePath(const std::string& relative) const {
    // A name that leads out of the folder gives an empty path, not an error.
    if (!SafeRelativeName(relative)) return {};
    return screensDir / relative;
}

// Reads and checks a screen without touching the loaded one; each problem found is thrown as a
// ScreenError.
ScreenData Engine::ReadScreen(const std::string& name) const {
    std::string label = name + ".json";
    if (!SafeRelativeName(name)) throw ScreenError(label + ": not a screen name");
    Value file = ReadJsonFile(screensDir / label, label);
    ScreenData data;
    data.file = label;
    data.templates = std::make_shared<TemplateTable>();
    if (const Value* includes = file.Find("include")) {
        for (const auto& inc : includes->Items()) {
            std::string incName = inc.AsString();
            if (!SafeRelativeName(incName)) throw ScreenError(label + ": bad include '" + incName + "'");
            // Includes go one level deep: only the templates are taken from the file, not its
            // objects or its own includes.
            Value incFile = ReadJsonFile(screensDir / (incName + ".json"), incName + ".json");
            CollectTemplates(incFile, incName + ".json", *data.templates);
        }
    }
    // Collected last, so the screen's own template replaces an included one of the same name.
    CollectTemplates(file, label, *data.templates);
    if (const Value* list = file.Find("objects")) {
        if (!list->IsArray()) throw ScreenError(label + ": objects must be a list");
        for (const auto& o : list->Items())
            data.objects.push_back(ParseObjectDesc(o, label, ""));
    }
    Validate(data);
    return data;
}

void Engine::Validate(const ScreenData& data) const {
    // Every component of the screen and of its templates must exist and read every setting
    // given. What the screen's own components (and those of the templates this file defines)
    // require must be among the screen's objects.
    Requirements requirements;
    // Creates and configures a throwaway component for each one described, as Build will, so a bad
    // setting shows before any object of the current screen is lost.
    std::function<void(const ObjectDesc&, const std::string&, const std::string&, Requirements*)> check =
        [&](const ObjectDesc& desc, const std::string& where, const std::string& parentPath,
            Requirements* sink) {
            std::string path = parentPath.empty() ? desc.name : parentPath + "/" + desc.name;
            for (const auto& cd : desc.components) {
                auto component = ComponentRegistry::Create(cd.type);
                if (!component)
                    throw ScreenError(where + ": object '" + path + "': unknown component '" + cd.type + "'");
                ConfigureFrom(*component, cd, data.templates.get(),
                              where + ": object '" + path + "' component '" + cd.type + "'", sink);
            }
            for (const auto& child : desc.children)
                check(child, where, path, sink);
        };
    for (const auto& o : data.objects)
        check(o, data.file, "", &requirements);
    // Templates from included files are configured too, but their requirements are not gathered:
    // one that needs an object this screen lacks does not stop the load, and Resolve logs it if a
    // copy is made.
    for (const auto& [name, templ] : data.templates->templates)
        check(templ->Root(), templ->File() + ": template '" + name + "'", "",
              templ->File() == data.file ? &requirements : nullptr);
    // The components that stated these requirements are gone by now, so only path and type may be
    // used here, not Bind.
    for (const auto& r : requirements)
        if (!ScreenMeets(data.objects, *r))
            throw ScreenError(r->Where() + ": requires " + Described(*r) +
                              ", which the screen does not have");
}

const ScreenData& Engine::CachedScreen(const std::string& name) {
    auto it = screenCache.find(name);
    if (it != screenCache.end()) return it->second;
    // If ReadScreen throws, nothing is stored and the next call reads the file again. Once stored,
    // later changes to the file are not seen.
    return screenCache.emplace(name, ReadScreen(name)).first->second;
}

bool Engine::LoadScreen(const std::string& name) {
    Running running(*this);
    try {
        // Reading comes first, so a faulty screen leaves the current one as it is.
        CachedScreen(name);
    } catch (const ScreenError& e) {
        Log::Error(std::string("Screen not loaded: ") + e.what());
        return false;
    }
    // Within a frame or another load the name is only noted, and a later request replaces it. True
    // then means accepted, not yet shown.
    if (inFrame) {
        pendingScreen = name;
        return true;
    }
    // Set during the swap so that a load asked for by a Created, a Removed or a listener is queued
    // for the loop below instead of nesting.
    inFrame = true;
    SwapScreen(name);
    while (pendingScreen) {
        // Copied and cleared before the swap, because the swap may ask for yet another screen.
        std::string next = *pendingScreen;
        pendingScreen.reset();
        SwapScreen(next);
    }
    inFrame = false;
    return true;
}

void Engine::SwapScreen(const std::string& name) {
    // at() throws for an unknown name: LoadScreen must have put the screen in the cache first.
    const ScreenData& data = screenCache.at(name);
    for (const auto& o : objects)
        if (!o->parent && !o->survivesLoads) Destroy(o.get());
    // The old objects are gone before the new ones are built, so a search or binding cannot pick a
    // namesake from the old screen.
    RunRemovals();
    // Forgets a press that is still held, so letting go after the load does not click anything
    // that survived it.
    pressedRef.Reset();
    scrollCandidate = nullptr;
    std::vector<Component*> created;
    Requirements requirements;
    for (const auto& desc : data.objects)
        Build(desc, data.templates.get(), data.file, "", nullptr, created, requirements);
    Resolve(requirements);
    // Set before the Created calls, so they already see the new screen's name.
    screenName = name;
    std::vector<Ref<Component>> refs(created.begin(), created.end());
    for (auto& ref : refs)
        if (Component* c = ref.Get()) c->Created();
    // Listeners run last, when all components of the screen have had Created.
    screenListeners.Notify(name);
}

Subscription Engine::AddScreenLoadedListener(std::function<void(const std::string&)> listener) {
    return screenListeners.Subscribe(std::move(listener));
}

void Engine::AddScreenLoadedListener(const Component& owner,
                                     std::function<void(const std::string&)> listener) {
    screenListeners.Bind(owner, std::move(listener));
}

// --- Frames -----------------------------------------------------------------------------------

void Engine::StepSeconds(double seconds) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0.
    if (!(seconds > 0.0)) seconds = 0.0;
    // After a long stall the game moves on by MAX_FRAME_SECONDS at most. A frame of 1/60 s is
    // 12000 ticks.
    Step(Clock::SecondsToTicks(std::min(seconds, MAX_FRAME_SECONDS)));
}

// The order matters: what input creates can start and update in the same frame, trigger areas are
// tested after updates have moved things, and removals come last so pointers stay valid through
// the frame.
void Engine::Step(std::int64_t unscaledTicks) {
    Running running(*this);
    inFrame = true;
    clock.Advance(unscaledTicks);
    RunInput();
    RunStarts();
    RunUpdates();
    triggers.Step();
    RunRoutines();
    if (audio) audio->Update();
    RunRemovals();
    // A screen asked for during the frame (or while one was being built) loads now.
    while (pendingScreen) {
        std::string name = *pendingScreen;
        pendingScreen.reset();
        SwapScreen(name);
    }
    inFrame = false;
}

namespace {

// Calls `action` on each enabled interactive widget of `object`, held by handle: an action may
// remove the object or rewire it.
template <class Action>
void ForInteractive(Object& object, Action action) {
    // Which widgets take part is settled before the first action, so one that an earlier action
    // disables still gets its call.
    std::vector<Ref<Component>> widgets;
    for (const auto& c : object.Components())
        if (Widget* w = c->AsWidget(); w && w->Enabled() && w->Interactive()) widgets.emplace_back(c.get());
    for (auto& ref : widgets)
        if (Component* c = ref.Get()) action(*c->AsWidget());
}

// The nearest scrolled content up from what stopped the pointer.
Widget* ScrollerAt(const PointerHit& hit) {
    // Starts at the blocker, which Pick sets for canvas hits alone, so a press on a world object
    // finds nothing to scroll.
    for (Object* o = hit.blocker; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (Widget* w = c->AsWidget(); w && w->Enabled() && w->Scrolls()) return w;
    return nullptr;
}

// A press that moves this far (canvas units) inside a list scrolls it instead of tapping.
constexpr float DRAG_START = 12.0f;
// Canvas units a notch of the wheel scrolls.
constexpr float WHEEL_STEP = 80.0f;

}  // namespace

void Engine::RunInput() {
    input.BeginFrame([this](const PointerEvent& e) { OnPointer(e); });
    // A press still held drags what it went down on (a slider's handle).
    if (Object* pressed = pressedRef.Get(); pressed && input.PointerHeld()) {
        Vec2 point = ScreenToCanvas(input.PointerPosition());
        // OnDrag is sent only when the point changes. PressAt sets lastDragPoint, so a press held
        // still is not a drag.
        if (!(point == lastDragPoint)) {
            lastDragPoint = point;
            ForInteractive(*pressed, [&](Widget& w) { w.OnDrag(point); });
        }
    }
}

void Engine::OnPointer(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::Down:
            PressAt(e.position);
            break;
        case PointerEvent::Kind::Move:
            DragTo(e.position);
            break;
        case PointerEvent::Kind::Up:
            ReleaseAt(e.position);
            break;
        case PointerEvent::Kind::Wheel:
            // The wheel needs no press. A wheel.y of 1 becomes a Scroll of -80, the same as
            // dragging the content 80 canvas units down.
            if (Widget* area = ScrollerAt(Pick(e.position)))
                area->Scroll({e.wheel.x * WHEEL_STEP, -e.wheel.y * WHEEL_STEP});
            break;
    }
}

void Engine::PressAt(Vec2 pixel) {
    PointerHit hit = Pick(pixel);
    pressPixel = lastPixel = pixel;
    scrolling = false;
    // What a drag from here would move: nothing if what was pressed moves itself (a slider).
    bool capturesDrag = false;
    if (hit.target)
        for (const auto& c : hit.target->Components())
            if (Widget* w = c->AsWidget(); w && w->Enabled())
                capturesDrag = capturesDrag || w->CapturesDrag();
    // Chosen once at the press and kept until release, so a drag that leaves the list goes on
    // scrolling it.
    scrollCandidate = capturesDrag ? nullptr : ScrollerAt(hit);
    // On a canvas the press is remembered and the widget learns at release whether it counts. A
    // world object has no blocker and is tapped at once.
    if (hit.target && hit.blocker) {
        pressedRef = hit.target;
        lastDragPoint = ScreenToCanvas(pixel);
        ForInteractive(*hit.target, [&](Widget& w) { w.OnPress(lastDragPoint); });
    } else if (hit.target) {
        Tap(*hit.target);
    }
}

void Engine::DragTo(Vec2 pixel) {
    Vec2 previous = lastPixel;
    lastPixel = pixel;
    Widget* area = scrollCandidate.Get();
    float scale = CanvasScale();
    // A window without size has scale 0, which the divisions below could not take.
    if (!area || scale <= 0) return;
    // The distance is measured in canvas units: in a 960 x 540 window the scale is 0.5, so 6
    // pixels reach the 12 units.
    if (!scrolling && (pixel - pressPixel).Length() / scale >= DRAG_START) {
        scrolling = true;
        // The first scroll covers the whole way from the press, so the content does not lag behind
        // the pointer by the threshold.
        previous = pressPixel;
        // The press became a drag: whatever it went down on (a row's button) lets go without a
        // click, and the rest of the game (the field's swipes) sees the press end here.
        input.EndPress();
        if (Object* pressed = pressedRef.Get()) {
            // Cleared before the callbacks, so the later ReleaseAt finds no press and sends no
            // second OnRelease.
            pressedRef.Reset();
            Vec2 point = ScreenToCanvas(pixel);
            ForInteractive(*pressed, [&](Widget& w) { w.OnRelease(point, false); });
        }
    }
    if (scrolling) {
        // The content follows the pointer: dragging up shows what is further down.
        Vec2 delta = (pixel - previous) * (1.0f / scale);
        // Canvas y points up: a pointer moved 30 units up scrolls by +30, one moved 30 to the
        // right by -30 in x.
        if (Widget* still = scrollCandidate.Get()) still->Scroll({-delta.x, delta.y});
    }
}

void Engine::ReleaseAt(Vec2 pixel) {
    scrollCandidate = nullptr;
    scrolling = false;
    Object* pressed = pressedRef.Get();
    pressedRef.Reset();
    if (!pressed) return;
    // Letting go elsewhere still sends OnRelease, with `over` false, so the widget can leave its
    // pressed state.
    bool over = HitTest(pixel) == pressed;
    Vec2 point = ScreenToCanvas(pixel);
    ForInteractive(*pressed, [&](Widget& w) { w.OnRelease(point, over); });
}

void Engine::RunStarts() {
    // Only the components not started yet are visited, in creation order; those a Start creates
    // join the end of the list and start in this same pass.
    for (std::size_t i = 0; i < unstarted.size(); ++i) {
        // Fetched by index each time, because a Start that creates components may make the list
        // reallocate.
        Component* c = unstarted[i];
        // Skipped components stay on the list and are tried each frame: one on a hidden panel
        // starts in the first frame the panel is active.
        if (c->started || !c->enabled || c->object->removing || !c->object->ActiveInHierarchy()) continue;
        // Set before the call, so Started() already reads true inside Start.
        c->started = true;
        c->Start();
    }
    std::erase_if(unstarted, [](const Component* c) { return c->started; });
}

void Engine::RunUpdates() {
    // Components made during the pass join the end of the list and first update next frame.
    // One whose Update turned out to be the base's leaves the list after the pass, so the
    // order of the others is untouched.
    std::size_t count = updating.size();
    bool anyLeft = false;
    for (std::size_t i = 0; i < count && i < updating.size(); ++i) {
        Component* c = updating[i];
        if (!c->started || !c->enabled || c->object->removing || !c->object->ActiveInHierarchy()) continue;
        c->Update();
        // The base Update clears `updates`, so a component without its own is called once and then
        // dropped. `c` is still valid here, as removals wait for the end of the frame.
        anyLeft |= !c->updates;
    }
    if (anyLeft) std::erase_if(updating, [](const Component* c) { return !c->updates; });
}

void Engine::RunRoutines() {
    if (http) {
        std::vector<HttpCompletion> done;
        http->Poll(done);
        // Responses are handed over before ResumeReady, so a routine waiting for one can go on in
        // this frame.
        for (auto& completion : done)
            routines.DeliverHttp(completion.id, std::move(completion.response));
    }
    routines.ResumeReady();
}

std::vector<HttpRequest> Engine::TakeSentRequests() {
    std::vector<HttpRequest> out;
    // Hands the record over and leaves it empty, so each request is returned once.
    out.swap(sentRequests);
    return out;
}

// --- Taps and views ---------------------------------------------------------------------------

bool Engine::Tap(Object& object) {
    Running running(*this);
    // False means the object could not be tapped at all; a tap on an active object that nothing
    // handles still returns true.
    if (object.removing || !object.ActiveInHierarchy()) return false;
    bool clicked = false;
    ForInteractive(object, [&](Widget& w) {
        clicked = true;
        w.OnClick();
    });
    // Interactive widgets take the tap for themselves: OnTap runs only on an object without an
    // enabled one.
    if (clicked) return true;
    std::vector<Ref<Component>> comps;
    for (const auto& c : object.components)
        comps.emplace_back(c.get());
    // Enabled is tested just before each call, so an OnTap can switch off the components after it.
    for (auto& ref : comps)
        if (Component* c = ref.Get(); c && c->enabled) c->OnTap();
    return true;
}

namespace {

bool Interactive(const Object& o) {
    if (o.TapsThrough()) return false;
    for (const auto& c : o.Components())
        if (const Widget* w = c->AsWidget(); w && w->Enabled() && w->Interactive()) return true;
    return false;
}

// Whether one of the object's widgets stops the pointer at `point` (in the object's units).
bool Blocks(const Object& o, Vec2 point) {
    if (o.TapsThrough()) return false;
    for (const auto& c : o.Components()) {
        const Widget* w = c->AsWidget();
        if (!w || !w->Enabled() || !w->BlocksPointer()) continue;
        // The area tested is the widget's own HitRect, turned with the object, not simply the
        // object's rect.
        if (o.RotatedRectContains(w->HitRect(), point)) return true;
    }
    return false;
}

}  // namespace

Look Engine::CurrentLook() const {
    return Look::FromPrefs(*prefs);
}

PointerHit Engine::Pick(Vec2 screenPixel) const {
    ScreenOrder order;
    order.Collect(*this);
    PointerHit hit;
    Vec2 canvasPoint = ScreenToCanvas(screenPixel);
    const auto& ui = order.Ui();
    // Goes through the drawing order backwards, so what is drawn on top is hit first.
    for (auto it = ui.rbegin(); it != ui.rend(); ++it) {
        // A part cut off by a clip is not drawn and so cannot be hit.
        if (it->clipped && !it->clip.Contains(canvasPoint)) continue;
        if (!Blocks(*it->object, canvasPoint)) continue;
        hit.blocker = it->object;
        // A button's icon or caption is the button's: the nearest interactive object up the
        // tree, within the canvas, takes it.
        for (Object* o = it->object; o; o = o->parent) {
            if (Interactive(*o)) {
                hit.target = o;
                break;
            }
            // Tested after Interactive, so the canvas object itself can still take the tap but
            // nothing above it can.
            if (o->GetComponent<Canvas>()) break;
        }
        // Returns even without a target: a plain panel stops the pointer and the world behind it
        // gets nothing.
        return hit;
    }
    Vec2 worldPoint = CanvasToWorld(canvasPoint);
    const auto& world = order.World();
    for (auto it = world.rbegin(); it != world.rend(); ++it) {
        Object* o = it->object;
        // World objects without a size have no area to tap.
        if (o->size.x <= 0 || o->size.y <= 0) continue;
        bool wants = std::any_of(o->components.begin(), o->components.end(),
                                 [](const auto& c) { return c->enabled && c->ReceivesTaps(); });
        if (wants && o->RotatedRectContains(o->WorldRect(), worldPoint)) {
            hit.target = o;
            break;
        }
    }
    return hit;
}

Vec2 Engine::TapPoint(const Object& object) const {
    Rect r = object.WorldRect();
    Vec3 at = object.Position();
    // The rect's centre is turned about the object's position, which differs from the centre when
    // the pivot is not in the middle. An unrotated rect at (100, 50) of 40 x 20 gives (120, 60).
    Vec2 centre = Rotate({r.x + r.w * 0.5f, r.y + r.h * 0.5f}, {at.x, at.y}, object.WorldRotation());
    return CanvasToScreen(object.IsUnderCanvas() ? centre : WorldToCanvas(centre));
}

namespace {

// Counts an object as within itself, which CoveredBy relies on.
bool IsWithin(const Object* inner, const Object* outer) {
    for (const Object* o = inner; o; o = o->Parent())
        if (o == outer) return true;
    return false;
}

}  // namespace

Object* Engine::CoveredBy(const Object& object) const {
    PointerHit hit = Pick(TapPoint(object));
    Object* top = hit.target ? hit.target : hit.blocker;
    // Nothing there takes or stops taps: a tap by name goes to the object's own tap.
    if (!top) return nullptr;
    // Relatives do not cover each other: a button's caption lies on the button, and a caption's
    // tap goes to its button.
    if (IsWithin(top, &object) || IsWithin(&object, top)) return nullptr;
    return top;
}

float Engine::CanvasScale() const {
    // The smaller ratio fits the whole canvas in the window and leaves bars on the other axis:
    // 2400 x 1080 gives min(1.25, 1) = 1.
    return std::min(screenSize.x / CANVAS_WIDTH, screenSize.y / CANVAS_HEIGHT);
}

Vec2 Engine::ScreenToCanvas(Vec2 p) const {
    float s = CanvasScale();
    if (s <= 0) return {};
    // Half of the space left over on each axis: 240 pixels on either side at 2400 x 1080. A pixel
    // in a bar lands outside the canvas, so x = 0 becomes -240.
    Vec2 offset{(screenSize.x - CANVAS_WIDTH * s) * 0.5f, (screenSize.y - CANVAS_HEIGHT * s) * 0.5f};
    return (p - offset) * (1.0f / s);
}

// The inverse of ScreenToCanvas; the two must use the same scale and offset, or taps by name would
// miss what is drawn.
Vec2 Engine::CanvasToScreen(Vec2 c) const {
    float s = CanvasScale();
    Vec2 offset{(screenSize.x - CANVAS_WIDTH * s) * 0.5f, (screenSize.y - CANVAS_HEIGHT * s) * 0.5f};
    return c * s + offset;
}

Camera* Engine::MainCamera() const {
    return FindComponent<Camera>();
}

Vec2 Engine::CanvasToWorld(Vec2 c) const {
    Camera* cam = MainCamera();
    // Without a camera, world and canvas units are taken as the same, here and in WorldToCanvas.
    if (!cam) return c;
    Vec3 centre = cam->Obj().Position();
    // The canvas height spans twice halfHeight. With halfHeight 5, canvas y 1080 is 540 above the
    // middle, and 540 * 10 / 1080 puts it 5 units above the camera.
    float unitsPerCanvas = 2.0f * cam->halfHeight / CANVAS_HEIGHT;
    return {centre.x + (c.x - CANVAS_WIDTH * 0.5f) * unitsPerCanvas,
            centre.y + (c.y - CANVAS_HEIGHT * 0.5f) * unitsPerCanvas};
}

Vec2 Engine::WorldToCanvas(Vec2 w) const {
    Camera* cam = MainCamera();
    if (!cam) return w;
    Vec3 centre = cam->Obj().Position();
    // The reciprocal of the factor in CanvasToWorld, so halfHeight must not be 0. With halfHeight
    // 5 it is 108, and a point 5 units above the camera lands at 540 + 540 = 1080.
    float canvasPerUnit = CANVAS_HEIGHT / (2.0f * cam->halfHeight);
    return {CANVAS_WIDTH * 0.5f + (w.x - centre.x) * canvasPerUnit,
            CANVAS_HEIGHT * 0.5f + (w.y - centre.y) * canvasPerUnit};
}

}  // namespace kf
