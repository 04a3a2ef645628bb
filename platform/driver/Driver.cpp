/*
 * Lets another program drive the game through text: a line of input is one JSON request with an
 * `op`, and it is answered by one JSON reply. Run reads the lines, Answer parses a line and turns
 * exceptions into error replies, and Handle carries out the op, writing its fields into the reply
 * as it goes. Ops that name an object find it through Target, and those that advance the game here
 * do so through StepFrames, in fixed steps of a sixtieth of a second. An op that Handle does not
 * know is looked up in DriverOps, whose handler returns the whole reply itself.
 */
#include "platform/driver/Driver.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "platform/core/DrawList.h"
#include "platform/core/Engine.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/Widget.h"
#include "platform/core/ui/Slider.h"
#include "platform/core/ui/TextInput.h"
#include "platform/core/ui/WidgetValues.h"
#include "platform/driver/DriverOps.h"
#include "platform/headless/HeadlessAudio.h"

namespace kf {
namespace {

// A fixed step, so the same requests advance the game clock equally on a fast and a slow machine.
constexpr std::int64_t FRAME_TICKS = Clock::TICKS_PER_SECOND / 60;
constexpr int MAX_STEP_FRAMES = 60 * 60 * 60;  // an hour of game time per request at most

Value Vec(std::initializer_list<float> values) {
    Value a = Value::MakeArray();
    for (float v : values)
        a.Push(v);
    return a;
}

// The reference points into `request` and is valid no longer than that. An empty string is
// accepted.
const std::string& RequireString(const Value& request, const char* field) {
    const Value* v = request.Find(field);
    if (!v || !v->IsString()) throw DriverError(std::string("missing string field '") + field + "'");
    return v->AsString();
}

// NaN and infinity are refused along with values that are no number, so the range checks of the
// callers can compare plainly.
double RequireNumber(const Value& request, const char* field) {
    const Value* v = request.Find(field);
    if (!v || !v->IsNumber() || !std::isfinite(v->AsNumber()))
        throw DriverError(std::string("missing number field '") + field + "'");
    return v->AsNumber();
}

// A seed the generator can take. Integers keep every bit (negatives wrap); other numbers are cut
// to a whole one, which must fit, since turning a negative or huge double into an unsigned one is
// undefined.
std::uint64_t RequireSeed(const Value& request) {
    // Tried first because a double holds whole numbers exactly only up to 2^53, and a larger seed
    // would lose its low bits. An integer of -1 becomes 2^64 - 1.
    if (const Value* v = request.Find("value"); v && v->IsInt())
        return static_cast<std::uint64_t>(v->AsInt());
    const double seed = RequireNumber(request, "value");
    // Both bounds are exclusive: -0.5 passes and is cut to 0, while -1.0 is refused. 2^64 itself
    // is refused, and the next double below it still fits.
    if (!(seed > -1.0 && seed < 18446744073709551616.0))
        throw DriverError("seed must be a number from 0 to 2^64 - 1");
    return static_cast<std::uint64_t>(seed);
}

// "A/B/C": the object's name after its parents'.
std::string PathOf(const Object& o) {
    return o.Parent() ? PathOf(*o.Parent()) + "/" + o.Name() : o.Name();
}

Value RectValue(const Rect& r) {
    return Vec({r.x, r.y, r.w, r.h});
}

const char* KindName(DrawKind kind) {
    switch (kind) {
        case DrawKind::Fill:
            return "fill";
        case DrawKind::Sprite:
            return "sprite";
        case DrawKind::Text:
            return "text";
    }
    return "?";
}

// What the object's widgets show; the first widget to give a field gives it.
WidgetSummary Summary(const Object& o) {
    WidgetSummary all;
    for (const auto& c : o.Components()) {
        const Widget* w = c->AsWidget();
        if (!w) continue;
        WidgetSummary one;
        w->Summarize(one);
        // Text and colour are taken together from one widget, so the reported colour belongs to
        // the reported text.
        if (!all.text) {
            all.text = one.text;
            all.textColor = one.textColor;
        }
        if (!all.color) all.color = one.color;
        if (!all.sprite) all.sprite = one.sprite;
        if (!all.interactable) all.interactable = one.interactable;
        if (!all.value) all.value = one.value;
    }
    return all;
}

// The first text the object or one of its children shows (hidden ones too), with its colour.
WidgetSummary FirstText(const Object& o);

// The same from the children alone.
WidgetSummary FirstChildText(const Object& o) {
    // Searches depth first in child order: a text deep under the first child is found before one
    // directly on the second.
    for (const Object* child : o.Children())
        if (WidgetSummary found = FirstText(*child); found.text) return found;
    return {};
}

WidgetSummary FirstText(const Object& o) {
    WidgetSummary own = Summary(o);
    if (own.text) return own;
    return FirstChildText(o);
}

}  // namespace

// Recording is switched on at construction, so the `requests` op can also report what was sent
// before it was first asked.
Driver::Driver(Engine& engine, HeadlessAudio* audio, DriverHost& host)
    : engine(engine), audio(audio), host(host), headless(engine) {
    engine.SetRecordRequests(true);
}

// Ends when the input does, or after `quit` has been answered. The flush after each reply matters
// to a client that waits for the answer before it sends the next line.
int Driver::Run(std::istream& in, std::ostream& out) {
    std::string line;
    while (!quit && std::getline(in, line)) {
        // Blank lines get no reply. The `\r` is there for input with Windows line ends.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        out << Answer(line) << '\n' << std::flush;
    }
    return 0;
}

std::string Driver::Answer(const std::string& line) {
    std::string text;
    std::string error;
    auto request = Value::Parse(line, &error);
    try {
        if (!request || !request->IsObject()) throw DriverError("not a JSON object: " + error);
        // Holds a value when the op returned its whole reply instead of writing to `out`; that
        // object then replaces the text written so far.
        std::optional<Value> own;
        {
            JsonWriter out(text);
            out.BeginObject();
            // Written before the op has run. If the op throws, the handler below clears `text`, so
            // neither this nor a half-written reply is sent.
            out.Set("ok", true);
            own = Handle(*request, out);
            out.EndObject();
        }
        if (own) {
            // "ok" leads; an op that answers its own "ok" keeps its value there.
            text.clear();
            JsonWriter whole(text);
            whole.BeginObject();
            const Value::Members& fields = own->Fields();
            // An op that returns {"a": 1, "ok": false} is answered as {"ok": false, "a": 1}; one
            // that returns {"a": 1} gets "ok": true in front.
            auto ok =
                std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.first == "ok"; });
            if (ok == fields.end())
                whole.Set("ok", true);
            else
                whole.Set("ok", ok->second);
            for (const auto& [name, value] : fields)
                if (name != "ok") whole.Set(name, value);
            whole.EndObject();
        }
        return text;
    } catch (const std::exception& e) {
        text.clear();
        {
            JsonWriter fail(text);
            fail.BeginObject();
            fail.Set("ok", false);
            fail.Set("error", std::string_view(e.what()));
            fail.EndObject();
        }
        return text;
    }
}

// The host is called after each single frame, not once per request. The count comes back so that
// callers can add up several calls.
int Driver::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        engine.Step(FRAME_TICKS);
        host.AfterFrame();
    }
    return frames;
}

// World points are converted in two steps, world to canvas and canvas to screen; screen points
// pass unchanged. Both `x` and `y` are required.
Vec2 Driver::ScreenPoint(const Value& request) const {
    Vec2 point{static_cast<float>(RequireNumber(request, "x")),
               static_cast<float>(RequireNumber(request, "y"))};
    std::string space = request.Has("space") ? RequireString(request, "space") : "screen";
    if (space == "world") return engine.CanvasToScreen(engine.WorldToCanvas(point));
    if (space != "screen") throw DriverError("space must be 'screen' or 'world'");
    return point;
}

// Throws when nothing matches, so callers need no null check. `name` wins when `tag` is given as
// well. A hidden object is not refused here; the `tap` op tests for that itself.
Object& Driver::Target(const Value& request) {
    if (const Value* name = request.Find("name")) {
        if (!name->IsString()) throw DriverError("'name' must be a string");
        Object* o = engine.Find(name->AsString(), true);
        if (!o) throw DriverError("no object named '" + name->AsString() + "'");
        return *o;
    }
    if (const Value* tag = request.Find("tag")) {
        std::string text = RequireString(request, "text");
        for (Object* o : engine.FindAllWithTag(tag->AsString())) {
            // FirstText also looks into the children, so a tagged button can be found by the text
            // of its label. The first match in search order is taken, whether the text agrees as
            // shown or as PlainText gives it.
            WidgetSummary shown = FirstText(*o);
            if (shown.text && (*shown.text == text || PlainText(*shown.text) == text)) return *o;
        }
        throw DriverError("no shown object tagged '" + tag->AsString() + "' shows '" + text + "'");
    }
    throw DriverError("give 'name', or 'tag' and 'text'");
}

// Gives x, y, width and height of the upright box around the four turned corners, in the host's
// coordinates. At a scale of one, a 100 by 40 rectangle turned by 90 degrees gives a box of 40 by
// 100.
std::array<float, 4> Driver::ScreenRect(const Object& o) const {
    Rect r = o.WorldRect();
    Vec3 at = o.Position();
    float height = engine.ScreenSize().y;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    bool first = true;
    for (Vec2 corner :
         {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y}, Vec2{r.x, r.y + r.h}, Vec2{r.x + r.w, r.y + r.h}}) {
        Vec2 turned = Rotate(corner, {at.x, at.y}, o.WorldRotation());
        // An object under a canvas already has canvas coordinates; the others are in world
        // coordinates and need one more conversion.
        Vec2 screen = engine.CanvasToScreen(o.IsUnderCanvas() ? turned : engine.WorldToCanvas(turned));
        // Engine screen y grows upward, while the host is given pixels counted down from the top:
        // at a height of 1000, y 900 becomes 100.
        Vec2 p = host.FromScreenPixel({screen.x, height - screen.y});
        // The first corner sets both ends of the box. Taking the minimum against the initial zeros
        // would stretch the box to the origin.
        x0 = first ? p.x : std::min(x0, p.x);
        y0 = first ? p.y : std::min(y0, p.y);
        x1 = first ? p.x : std::max(x1, p.x);
        y1 = first ? p.y : std::max(y1, p.y);
        first = false;
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void Driver::Describe(const Object& o, JsonWriter& out, const std::array<float, 4>* screenRect) {
    out.BeginObject();
    out.Set("name", o.Name());
    out.Set("tag", o.Tag());
    out.Set("active", o.ActiveInHierarchy());
    out.Set("activeSelf", o.ActiveSelf());
    Vec3 p = o.Position();
    out.Set("position", std::array<float, 3>{p.x, p.y, p.z});
    WidgetSummary own = Summary(o);
    WidgetSummary found;
    // The children are searched only when the object's own widgets show no text. Sprite,
    // interactable and value further down come from the object alone.
    const WidgetSummary& text = own.text ? own : (found = FirstChildText(o));
    out.Set("text", text.text);
    // The object's own colour goes first; otherwise the colour of the reported text is used, which
    // may be a child's.
    std::optional<Color> color = own.color ? own.color : text.textColor;
    if (color)
        out.Set("color", ui::ColorItems(*color));
    else
        out.Set("color", nullptr);
    out.Set("sprite", own.sprite);
    out.Set("interactable", own.interactable);
    out.Set("value", own.value);
    if (screenRect) out.Set("screenRect", *screenRect);
    // Each type once, where it first comes, with the fields of its last component of that type.
    out.Key("components");
    out.BeginObject();
    const auto& components = o.Components();
    // With up to 16 components the type names are listed on the stack; a longer list goes to the
    // vector. `types` points to whichever is in use, so the loops below need not care.
    constexpr std::size_t FEW = 16;
    const std::string* few[FEW];
    std::vector<const std::string*> many;
    const std::string** types = few;
    if (components.size() > FEW) {
        many.resize(components.size());
        types = many.data();
    }
    for (std::size_t i = 0; i < components.size(); ++i)
        types[i] = &components[i]->TypeName();
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& type = *types[i];
        if (type.empty()) continue;
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j)
            seen = *types[j] == type;
        if (seen) continue;
        // With component types A, B, A the first pass finds `last` at index 2, so A is written
        // first but with the third component's fields. The pass at index 2 then skips A as already
        // seen.
        std::size_t last = i;
        for (std::size_t j = i + 1; j < components.size(); ++j)
            if (*types[j] == type) last = j;
        out.Key(type);
        out.BeginObject();
        components[last]->Describe(out);
        out.EndObject();
    }
    out.EndObject();
    out.EndObject();
}

// Writes the description as text and parses it back, so both overloads share one list of fields.
// No screen rectangle is passed, so `screenRect` is left out.
Value Driver::Describe(const Object& o) {
    std::string text;
    {
        JsonWriter out(text);
        Describe(o, out);
    }
    return *Value::Parse(text);
}

// The fields common to all kinds come first, and the switch adds those of one kind. An item
// without an object, widget or clip gets an empty value there, so the key is still set.
Value Driver::Describe(const DrawItem& item) {
    Value d = Value::MakeObject();
    d.Set("kind", KindName(item.kind));
    d.Set("object", item.object ? Value(PathOf(*item.object)) : Value());
    d.Set("widget", item.widget ? Value(item.widget->TypeName()) : Value());
    d.Set("world", item.world);
    d.Set("layer", item.layer);
    d.Set("sortKey", item.sortKey);
    d.Set("rect", RectValue(item.rect));
    d.Set("rotation", item.rotation);
    d.Set("pivot", Vec({item.pivot.x, item.pivot.y}));
    d.Set("color", Vec({item.color.r, item.color.g, item.color.b, item.color.a}));
    d.Set("clip", item.clipped ? RectValue(item.clip) : Value());
    switch (item.kind) {
        case DrawKind::Fill:
            d.Set("cornerRadius", item.cornerRadius);
            break;
        case DrawKind::Sprite:
            d.Set("sprite", item.sprite);
            d.Set("downloaded", static_cast<bool>(item.pictureBytes));
            d.Set("preserveAspect", item.preserveAspect);
            d.Set("source", RectValue(item.source));
            d.Set("slice", item.slice.Empty()
                               ? Value()
                               : Vec({item.slice.left, item.slice.bottom, item.slice.right, item.slice.top}));
            d.Set("sliceDrawn", item.slice.Empty() ? Value()
                                                   : Vec({item.sliceDrawn.left, item.sliceDrawn.bottom,
                                                          item.sliceDrawn.right, item.sliceDrawn.top}));
            break;
        case DrawKind::Text: {
            // Both tables are indexed by the number of the enum value, so their order must follow
            // the enums, and a new alignment needs an entry here.
            static const char* const ALIGN[] = {"left", "center", "right"};
            static const char* const VALIGN[] = {"top", "middle", "bottom"};
            d.Set("text", item.text);
            d.Set("markup", item.markup);
            d.Set("bold", item.bold);
            d.Set("fontSize", item.fontSize);
            d.Set("align", ALIGN[static_cast<int>(item.align)]);
            d.Set("verticalAlign", VALIGN[static_cast<int>(item.verticalAlign)]);
            d.Set("wrap", item.wrap);
            d.Set("shrinkToFit", item.shrinkToFit);
            d.Set("minShrink", item.minShrink);
            break;
        }
    }
    return d;
}

// Returns nothing when the op wrote its fields into `out`, or the complete reply of a DriverOps
// handler. Built-in names are compared first, so a handler registered under one of them is not
// reached.
std::optional<Value> Driver::Handle(const Value& request, JsonWriter& out) {
    const std::string& op = RequireString(request, "op");

    if (op == "seed") {
        Random::Seed(RequireSeed(request));
    } else if (op == "load") {
        const std::string& screen = RequireString(request, "screen");
        // Throws away errors logged earlier, so that the last one taken after a failed load
        // belongs to this load.
        Log::TakeErrors();
        if (!engine.LoadScreen(screen)) {
            auto errors = Log::TakeErrors();
            throw DriverError(errors.empty() ? "screen not loaded" : errors.back());
        }
    } else if (op == "screen") {
        out.Set("screen", engine.ScreenName());
    } else if (op == "step") {
        double frames = 0;
        if (request.Has("frames")) {
            frames = RequireNumber(request, "frames");
        } else {
            // Rounded to the nearest frame: 0.5 seconds gives 30 frames, 0.01 gives 0.6 and so 1,
            // 0.005 gives 0.3 and so 0. `frames` wins when both are given.
            frames = std::round(RequireNumber(request, "seconds") * 60.0);
        }
        // Checked while still a double, because casting one that does not fit an int is undefined.
        // A fraction is cut, so 2.7 frames runs 2.
        if (frames < 0 || frames > MAX_STEP_FRAMES) throw DriverError("frames out of range");
        out.Set("frames", StepFrames(static_cast<int>(frames)));
    } else if (op == "idle") {
        double timeout = request.Has("timeout") ? RequireNumber(request, "timeout") : 10.0;
        // The deadline runs in real time, since network answers do too, while the game still moves
        // by one fixed step per pass. The short sleep below gives the answers time to arrive.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
        int frames = 0;
        // At least one frame, so answers that have already arrived are handed over.
        do {
            frames += StepFrames(1);
            if (engine.HttpInFlight() == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        if (engine.HttpInFlight() > 0) throw DriverError("requests still in flight after the time-out");
        out.Set("frames", frames);
    } else if (op == "tap") {
        Object& target = Target(request);
        if (target.Removing() || !target.ActiveInHierarchy())
            throw DriverError("'" + target.Name() + "' is hidden");
        // As a real tap at its centre: what lies over it takes the tap, unless the test means it.
        const Value* forced = request.Find("force");
        if (forced && !forced->IsBool()) throw DriverError("force must be true or false");
        const bool force = forced && forced->AsBool();
        // `force` skips the test for a covering object, but not the test above for a hidden
        // target.
        if (Object* cover = force ? nullptr : engine.CoveredBy(target))
            throw DriverError("covered by " + cover->Name());
        engine.Tap(target);
    } else if (op == "tap_at") {
        Vec2 point = ScreenPoint(request);
        engine.GetInput().QueuePointerDown(point);
        engine.GetInput().QueuePointerUp(point);
        out.Set("frames", StepFrames(1));
    } else if (op == "key") {
        // The keyboard with no field focused, as the window sends it: text, then a key.
        if (!request.Has("text") && !request.Has("key")) throw DriverError("key needs 'text' or 'key'");
        // Text is queued ahead of the key, so "ab" with "enter" arrives as typing followed by
        // Enter.
        if (request.Has("text")) engine.GetInput().QueueText(RequireString(request, "text"));
        if (request.Has("key")) {
            std::string key = RequireString(request, "key");
            if (key == "enter") {
                engine.GetInput().QueueKey(Key::Enter);
            } else if (key == "backspace") {
                engine.GetInput().QueueKey(Key::Backspace);
            } else if (key == "escape") {
                engine.GetInput().QueueKey(Key::Escape);
                PressEscapeTarget(engine);
            } else {
                throw DriverError("key must be 'enter', 'backspace' or 'escape'");
            }
        }
        out.Set("frames", StepFrames(1));
    } else if (op == "swipe") {
        std::string dir = RequireString(request, "dir");
        float pixels = request.Has("pixels") ? static_cast<float>(RequireNumber(request, "pixels")) : 200.0f;
        Vec2 delta;
        if (dir == "left")
            delta = {-pixels, 0};
        else if (dir == "right")
            delta = {pixels, 0};
        else if (dir == "up")
            delta = {0, pixels};
        else if (dir == "down")
            delta = {0, -pixels};
        else
            throw DriverError("dir must be left, right, up or down");
        // From the middle of the screen unless the request says where.
        Vec2 size = engine.ScreenSize();
        Vec2 start{size.x * 0.5f, size.y * 0.5f};
        // Giving just one of `x` and `y` is an error, raised by ScreenPoint. With neither, `space`
        // is not looked at.
        if (request.Has("x") || request.Has("y")) start = ScreenPoint(request);
        // The movement is spread over frames so that the game sees a drag and not one jump: 200
        // pixels become four moves of 50. With press and release that makes 6 frames.
        constexpr int STEPS = 4;
        auto& input = engine.GetInput();
        input.QueuePointerDown(start);
        int frames = StepFrames(1);
        for (int i = 1; i <= STEPS; ++i) {
            input.QueuePointerMove(start + delta * (static_cast<float>(i) / STEPS));
            frames += StepFrames(1);
        }
        input.QueuePointerUp(start + delta);
        frames += StepFrames(1);
        out.Set("frames", frames);
    } else if (op == "type") {
        Object& target = Target(request);
        auto* field = target.GetComponent<TextInput>();
        if (!field) throw DriverError("'" + target.Name() + "' is no text input");
        // Sets the field directly, replacing its text, with no focus change or frame of its own.
        // The field's character limit still applies.
        field->SetText(RequireString(request, "text"));
    } else if (op == "set") {
        Object& target = Target(request);
        auto* slider = target.GetComponent<Slider>();
        if (!slider) throw DriverError("'" + target.Name() + "' is no slider");
        slider->SetValue(static_cast<float>(RequireNumber(request, "value")));
    } else if (op == "inspect") {
        const Value* name = request.Find("name");
        const Value* tag = name ? nullptr : request.Find("tag");
        if (!name && !tag) throw DriverError("give 'name' or 'tag'");
        out.Key("objects");
        // When nothing matches, the array stays empty and the reply is still ok, so a client can
        // use this op to ask whether an object exists.
        out.BeginArray();
        if (name) {
            // Every object the name or path matches, in the search order.
            const std::string& path = name->AsString();
            std::size_t slash = path.find('/');
            // "A/B/C" splits into the head A and the rest B/C, which is looked up below each
            // object named A. Without a slash, npos makes substr take the whole name.
            std::string_view head = std::string_view(path).substr(0, slash);
            for (const auto& o : engine.Objects()) {
                if (o->Removing() || o->Name() != head) continue;
                if (slash == std::string::npos) {
                    auto rect = ScreenRect(*o);
                    Describe(*o, out, &rect);
                } else if (Object* child = o->FindChild(path.substr(slash + 1))) {
                    auto rect = ScreenRect(*child);
                    Describe(*child, out, &rect);
                }
            }
        } else {
            for (Object* o : engine.FindAllWithTag(tag->AsString(), true)) {
                auto rect = ScreenRect(*o);
                Describe(*o, out, &rect);
            }
        }
        out.EndArray();
    } else if (op == "prefs") {
        Value prefs = Value::MakeObject();
        // Named, not bound: the browser build's compiler cannot capture a structured binding.
        for (const auto& item : engine.Prefs().Entries()) {
            const std::string& key = item.first;
            std::visit([&](const auto& v) { prefs.Set(key, Value(v)); }, item.second);
        }
        out.Set("prefs", std::move(prefs));
    } else if (op == "log") {
        out.Set("lines", Value(Log::TakeErrors()));
    } else if (op == "audio") {
        Value played = Value::MakeArray();
        // Stays empty when the driver was given no audio or there is no music; `played` is an
        // empty list without audio.
        Value music;
        if (audio) {
            for (const auto& p : audio->TakePlayed()) {
                Value item = Value::MakeObject();
                item.Set("clip", p.clip);
                item.Set("volume", p.volume);
                item.Set("player", p.player);
                played.Push(std::move(item));
            }
            if (const auto* m = audio->Music()) {
                music = Value::MakeObject();
                music.Set("clip", m->clip);
                music.Set("volume", m->volume);
                // Paused music is reported as not playing.
                music.Set("playing", m->playing && !m->paused);
                music.Set("loop", m->loop);
            }
        }
        out.Set("played", std::move(played));
        out.Set("music", std::move(music));
    } else if (op == "requests") {
        Value list = Value::MakeArray();
        for (const auto& r : engine.TakeSentRequests()) {
            Value item = Value::MakeObject();
            item.Set("method", r.method);
            item.Set("url", r.url);
            Value headers = Value::MakeObject();
            for (const auto& [k, v] : r.headers)
                headers.Set(k, v);
            // The request keeps its content type apart from the headers, so it is added here to
            // show them together.
            if (!r.contentType.empty()) headers.Set("Content-Type", r.contentType);
            item.Set("headers", std::move(headers));
            item.Set("body", r.body);
            list.Push(std::move(item));
        }
        out.Set("requests", std::move(list));
    } else if (op == "draw_list") {
        const Object* under = nullptr;
        if (request.Has("name")) under = &Target(request);
        // The host's own frame is preferred. When it returns null, the headless renderer supplies
        // the list, so the op also works without a window.
        const DrawList* list = host.DrawFrame();
        if (!list) list = &headless.Draw();
        Value items = Value::MakeArray();
        for (const DrawItem& item : *list) {
            bool inside = !under;
            // Walks up from the item's object until it meets `under`, so items of all its
            // descendants are kept. With a filter set, an item that has no object is left out.
            for (const Object* o = item.object; o && !inside; o = o->Parent())
                inside = o == under;
            if (inside) items.Push(Describe(item));
        }
        out.Set("items", std::move(items));
    } else if (op == "screenshot") {
        std::string error;
        if (!host.Screenshot(RequireString(request, "path"), error)) throw DriverError(error);
    } else if (op == "quit") {
        // Run looks at this flag only before reading the next line, so the reply to `quit` is
        // still written.
        quit = true;
    } else if (const DriverOps::Handler* handler = DriverOps::Find(op)) {
        return (*handler)(request);
    } else {
        throw DriverError("unknown op '" + op + "'");
    }
    return std::nullopt;
}

}  // namespace kf
