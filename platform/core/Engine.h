#pragma once
// The engine: every object of the running screens, the frame loop, screens loaded from data,
// and the facilities components use (clocks, routines, input, triggers, audio, HTTP, settings).
// Engine::Current() is the engine running a frame, a load, a tap or a copy of a template now;
// between them, the one made last of those still alive. See docs/frame.md.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/AudioBackend.h"
#include "platform/core/Clock.h"
#include "platform/core/Collator.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Http.h"
#include "platform/core/Input.h"
#include "platform/core/Listeners.h"
#include "platform/core/Look.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/ScreenData.h"
#include "platform/core/Speech.h"
#include "platform/core/TriggerSystem.h"

namespace kf {

class PrefsStore;
class Camera;
class Widget;

// What the pointer meets at a point (Engine::Pick).
struct PointerHit {
    // What takes it: an interactive UI object, or a world object that receives taps; null when
    // nothing does, or when a UI object that is not interactive stopped it.
    Object* target = nullptr;
    // The topmost UI object that stopped the pointer (the target or one of its children), if any.
    Object* blocker = nullptr;
};

struct EngineOptions {
    // Where screen files and resources live; empty looks beside the executable, then the source tree.
    std::filesystem::path screensDir;
    // The stored settings file; empty keeps settings in memory only.
    std::filesystem::path prefsFile;
};

class Engine {
  public:
    // The canvas every UI layout is made for; windows letterbox it.
    static constexpr float CANVAS_WIDTH = 1920.0f;
    static constexpr float CANVAS_HEIGHT = 1080.0f;
    // A real frame longer than this is run as this long, so nothing skips through a contact.
    static constexpr double MAX_FRAME_SECONDS = 0.05;

    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    // --- Objects ------------------------------------------------------------------------------
    Object& CreateObject(std::string name, Object* parent = nullptr);
    // A copy of a template named "<template>(Clone)", at the template's position under `parent`.
    Object& Instantiate(const TemplateRef& templ, Object* parent = nullptr);
    Object& Instantiate(const TemplateRef& templ, Vec3 position, Object* parent = nullptr);
    // Marks an object and its children for removal at the end of this frame.
    void Destroy(Object* object);

    // Lookups search in creation order and, unless asked, skip hidden objects and objects
    // marked for removal. "A/B" finds a child B of the first A that has one.
    Object* Find(std::string_view nameOrPath, bool includeInactive = false) const;
    std::vector<Object*> FindAllWithTag(std::string_view tag, bool includeInactive = false) const;
    Object* FindWithTag(std::string_view tag, bool includeInactive = false) const;
    template <class T>
    T* FindComponent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Object>>& Objects() const { return objects; }

    // --- Screens ------------------------------------------------------------------------------
    // Loads a screen by name: at once between frames, at the end of the frame during one.
    // Returns false (and logs why) when the file cannot be used; the old screen then stays.
    bool LoadScreen(const std::string& name);
    const std::string& ScreenName() const { return screenName; }
    // Called with the screen's name once a screen is loaded. A subscription ends with its handle;
    // a listener bound to a component ends with the component.
    Subscription AddScreenLoadedListener(std::function<void(const std::string&)> listener);
    void AddScreenLoadedListener(const Component& owner, std::function<void(const std::string&)> listener);
    std::size_t ScreenLoadedListenerCount() { return screenListeners.Count(); }
    // Reads a screen file without loading it; throws ScreenError.
    ScreenData ReadScreen(const std::string& name) const;
    const std::filesystem::path& ScreensDir() const { return screensDir; }
    std::filesystem::path ResourcePath(const std::string& relative) const;

    // --- Frames -------------------------------------------------------------------------------
    void Step(std::int64_t unscaledTicks);
    void StepSeconds(double seconds);  // a real frame: clamped to MAX_FRAME_SECONDS
    bool InFrame() const { return inFrame; }

    // --- Taps ---------------------------------------------------------------------------------
    // A tap as the player makes it: an interactive widget (a button) is clicked, a world object
    // gets OnTap. Returns false when the object cannot be tapped at all (hidden).
    bool Tap(Object& object);
    // What the pointer meets at a screen pixel: canvases from the top down, each from its last
    // drawn object back, stop at the first UI object that blocks the pointer; world objects are
    // reached only where no UI object did. See docs/engine.md.
    PointerHit Pick(Vec2 screenPixel) const;
    // The target of Pick: the widget's object or world object a press there would reach, or null.
    Object* HitTest(Vec2 screenPixel) const { return Pick(screenPixel).target; }
    // Where a real tap on the object lands: the centre of its rect, turned with it (screen pixels).
    Vec2 TapPoint(const Object& object) const;
    // What stops a tap at the object's centre before it gets there, or null when the tap reaches
    // it. A tap reaches a button through its caption, and a caption through its button.
    Object* CoveredBy(const Object& object) const;

    // --- Views --------------------------------------------------------------------------------
    Vec2 ScreenSize() const { return screenSize; }
    void SetScreenSize(Vec2 pixels) { screenSize = pixels; }
    Vec2 ScreenToCanvas(Vec2 screenPixel) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    float CanvasScale() const;  // screen pixels per canvas unit
    Camera* MainCamera() const;
    Vec2 CanvasToWorld(Vec2 canvas) const;
    Vec2 WorldToCanvas(Vec2 world) const;

    // --- Facilities ---------------------------------------------------------------------------
    const Clock& GetClock() const { return clock; }
    Clock& GetClockForWrite() { return clock; }
    RoutineScheduler& Routines() { return routines; }
    InputState& GetInput() { return input; }
    TriggerSystem& Triggers() { return triggers; }
    AudioBackend* Audio() const { return audio.get(); }
    void SetAudioBackend(std::unique_ptr<AudioBackend> backend) { audio = std::move(backend); }
    // The voice; null until a front end gives one.
    Speech* GetSpeech() const { return speech.get(); }
    void SetSpeech(std::unique_ptr<Speech> voice) { speech = std::move(voice); }
    // The order of text shown to the player; by character codes until a front end gives one.
    const Collator& GetCollator() const {
        if (collator) return *collator;
        return codeOrder;
    }
    void SetCollator(std::unique_ptr<Collator> order) { collator = std::move(order); }
    AudioPlayerId NextAudioPlayerId() { return ++lastAudioPlayer; }
    HttpBackend* HttpClient() const { return http.get(); }
    void SetHttpBackend(std::unique_ptr<HttpBackend> backend) { http = std::move(backend); }
    // Every request sent since the last call (the driver's `requests`).
    std::vector<HttpRequest> TakeSentRequests();
    std::size_t HttpInFlight() const { return http ? http->InFlight() : 0; }
    PrefsStore& Prefs() { return *prefs; }
    // Larger text and the high-contrast theme, as stored now.
    Look CurrentLook() const;
    // The folder of the stored settings, where the game keeps its other files for the player
    // too; empty when the settings are kept in memory only (and so is nothing else).
    std::filesystem::path DataDir() const {
        if (options.prefsFile.empty()) return {};
        return options.prefsFile.has_parent_path() ? options.prefsFile.parent_path() : ".";
    }

  private:
    friend class Object;
    friend class Component;
    void RegisterComponent(Component* component);
    using Requirements = std::vector<std::shared_ptr<Requirement>>;
    Object& Build(const ObjectDesc& desc, const TemplateTable* table, const std::string& file,
                  const std::string& parentPath, Object* parent, std::vector<Component*>& created,
                  Requirements& requirements);
    bool Bind(Requirement& requirement) const;
    void Resolve(const Requirements& requirements) const;
    const ScreenData& CachedScreen(const std::string& name);
    void Validate(const ScreenData& data) const;
    void RunInput();
    // The frame's pointer events, in order: presses and releases reach the widget under them,
    // and a drag that starts on a list scrolls it (docs/engine.md, "Drags scroll lists").
    void OnPointer(const PointerEvent& event);
    void PressAt(Vec2 screenPixel);
    void DragTo(Vec2 screenPixel);
    void ReleaseAt(Vec2 screenPixel);
    void RunStarts();
    void RunUpdates();
    void RunRoutines();
    void RunRemovals();
    void FinishRemoval(Object* object);
    void SwapScreen(const std::string& name);
    std::map<std::string, ScreenData> screenCache;
    bool recordRequests = false;

  public:
    // The driver records every request; the game alone keeps none.
    void SetRecordRequests(bool value) { recordRequests = value; }

  private:
    EngineOptions options;
    std::filesystem::path screensDir;
    // Counts changes to objects' positions, turns and parents, and new objects: the contact step
    // skips working out the boxes of colliders when it has not moved since the last frame.
    std::uint64_t placeChanges = 0;
    Clock clock;
    RoutineScheduler routines{clock};
    InputState input;
    TriggerSystem triggers{placeChanges};
    std::unique_ptr<AudioBackend> audio;
    std::unique_ptr<Speech> speech;
    std::unique_ptr<Collator> collator;
    CodeOrderCollator codeOrder;
    std::unique_ptr<HttpBackend> http;
    std::unique_ptr<PrefsStore> prefs;
    std::vector<HttpRequest> sentRequests;
    std::vector<std::unique_ptr<Object>> objects;
    // Creation order; all but those found to have no Update of their own.
    std::vector<Component*> updating;
    std::vector<Component*> unstarted;  // creation order; those not started yet
    // Counts changes to objects' activity and parents (1 on: a new object's cache is stale).
    std::uint64_t hierarchyChanges = 1;
    std::vector<Object*> pendingRemoval;
    std::optional<std::string> pendingScreen;
    std::string screenName;
    ListenerList<const std::string&> screenListeners;
    std::uint64_t nextSerial = 1;
    AudioPlayerId lastAudioPlayer = 0;
    Vec2 screenSize{CANVAS_WIDTH, CANVAS_HEIGHT};
    bool inFrame = false;
    bool tearingDown = false;
    Ref<Object> pressedRef;  // the UI object a held press went down on
    Vec2 lastDragPoint;
    // The list a held press may drag, where the press went down and the pointer was last (screen
    // pixels), and whether the press has become a drag of that list.
    Ref<Widget> scrollCandidate;
    Vec2 pressPixel;
    Vec2 lastPixel;
    bool scrolling = false;
    std::vector<Ref<Component>> instances;  // CurrentInstance slots

  public:
    // Makes this engine the current one for as long as it lives: code run outside a frame (a
    // test's set-up, a tool) sees this engine's instances and game state.
    class Running {
      public:
        explicit Running(Engine& engine);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        Engine& engine;
    };

  private:
    friend Component* current_instance::Get(std::size_t slot);
    friend void current_instance::Set(std::size_t slot, Component* component);
    friend void current_instance::Clear(std::size_t slot);
};

// Shortcuts for game code.
inline Object* Find(std::string_view nameOrPath) {
    return Engine::Current().Find(nameOrPath);
}
inline std::vector<Object*> FindAllWithTag(std::string_view tag) {
    return Engine::Current().FindAllWithTag(tag);
}
inline Object& Instantiate(const TemplateRef& templ, Object* parent = nullptr) {
    return Engine::Current().Instantiate(templ, parent);
}
inline void Destroy(Object* object) {
    Engine::Current().Destroy(object);
}

template <class T>
T* Engine::FindComponent(bool includeInactive) const {
    for (const auto& o : objects) {
        if (o->Removing() || (!includeInactive && !o->ActiveInHierarchy())) continue;
        if (auto* c = o->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Engine::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& o : objects) {
        if (o->Removing() || (!includeInactive && !o->ActiveInHierarchy())) continue;
        for (auto* c : o->GetComponents<T>())
            out.push_back(c);
    }
    return out;
}

}  // namespace kf
