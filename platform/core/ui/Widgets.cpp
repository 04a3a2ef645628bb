// The small UI components: their settings, state and descriptions.
#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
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
namespace {

Value ColorValue(Color c) {
    return Value(std::vector<float>{c.r, c.g, c.b, c.a});
}

// NaN would pass straight through std::clamp, so anything not finite becomes 0; that includes
// positive infinity, which does not become 1.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

// --- Canvas, Camera --------------------------------------------------------------------------

void Canvas::Configure(const ComponentSettings& s) {
    sortOrder = s.Int("sortOrder", sortOrder);
}
void Canvas::Describe(Value& out) const {
    out.Set("sortOrder", sortOrder);
}

void Camera::Configure(const ComponentSettings& s) {
    halfHeight = s.Float("halfHeight", halfHeight);
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // too.
    if (!(halfHeight > 0.0f)) s.Fail("halfHeight must be positive");
    background = s.ColorValue("background", background);
}
void Camera::Describe(Value& out) const {
    out.Set("halfHeight", halfHeight);
}

// --- Label -----------------------------------------------------------------------------------

void Label::SetText(std::string value) {
    // Cleaned before the comparison, so setting the same broken UTF-8 twice counts as no change
    // the second time.
    std::string clean = Utf8::Sanitize(value);
    if (clean == text) return;
    text = std::move(clean);
    // The revision moves only when the text really differs, which lets a reader detect a change by
    // comparing numbers.
    ++revision;
}

void Label::SetColor(Color value) {
    if (value == color) return;
    color = value;
    ++revision;
}

void Label::SetFontSize(float value) {
    if (value == fontSize) return;
    fontSize = value;
    ++revision;
}

// Splits the text at its bold tags into stretches of one weight. In a label that is not bold,
// "a<b>b</b>c" gives a plain, b bold and c plain. The tags themselves appear in no run.
std::vector<Label::Run> Label::Runs() const {
    std::vector<Run> runs;
    bool inBold = bold;
    std::string current;
    // Must run before inBold changes, because the collected text belongs to the weight in force so
    // far. Empty stretches are dropped, so "<b></b>" yields no run.
    auto flush = [&] {
        if (!current.empty()) runs.push_back({current, inBold});
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        // Near the end of the text compare looks at fewer characters and simply finds no match, so
        // a cut-off tag such as "<b" stays as ordinary text.
        if (text.compare(i, 3, "<b>") == 0) {
            flush();
            inBold = true;
            i += 3;
        } else if (text.compare(i, 4, "</b>") == 0) {
            flush();
            // Goes back to the label's own weight, not to plain, so a bold label stays bold. Tags
            // do not nest: one closing tag ends any number of opening ones.
            inBold = bold;
            i += 4;
        } else {
            current += text[i++];
        }
    }
    flush();
    return runs;
}

std::string Label::PlainText() const {
    std::string out;
    // Built from the runs so that it drops the same tags as Runs does.
    for (const auto& run : Runs())
        out += run.text;
    return out;
}

void Label::Configure(const ComponentSettings& s) {
    SetText(s.String("text", text));
    color = s.ColorValue("color", color);
    fontSize = s.Float("fontSize", fontSize);
    wrap = s.Bool("wrap", wrap);
    bold = s.Bool("bold", bold);
    // Unlike the settings above, a missing align does not keep the current value but means center;
    // verticalAlign likewise falls back to middle.
    std::string a = s.String("align", "center");
    if (a == "left")
        align = Align::Left;
    else if (a == "right")
        align = Align::Right;
    else if (a == "center")
        align = Align::Center;
    else
        s.Fail("align must be left, center or right");
    std::string v = s.String("verticalAlign", "middle");
    if (v == "top")
        verticalAlign = VAlign::Top;
    else if (v == "bottom")
        verticalAlign = VAlign::Bottom;
    else if (v == "middle")
        verticalAlign = VAlign::Middle;
    else
        s.Fail("verticalAlign must be top, middle or bottom");
}

void Label::Describe(Value& out) const {
    out.Set("text", text);
    out.Set("color", ColorValue(color));
    out.Set("fontSize", fontSize);
}

// --- Image -----------------------------------------------------------------------------------

void Image::SetSprite(std::string resourcePath) {
    // The same path is no change only while no bytes are held. After SetSpriteBytes, a path equal
    // to the given name must still drop those bytes.
    if (resourcePath == sprite && !bytes) return;
    sprite = std::move(resourcePath);
    bytes.reset();
    ++revision;
}

bool Image::SetSpriteBytes(std::string data, std::string name) {
    // Refused data leaves the previous picture, its name and the revision untouched.
    if (data.empty() || data.size() > MAX_PICTURE_BYTES) {
        Log::Error("Image Load Error: " + name);
        return false;
    }
    bytes = std::make_shared<const std::string>(std::move(data));
    // The name takes the place of the resource path, and the held bytes tell the two cases apart.
    sprite = std::move(name);
    ++revision;
    // True means the bytes were stored; they are not decoded here.
    return true;
}

void Image::Configure(const ComponentSettings& s) {
    sprite = s.String("sprite", sprite);
    color = s.ColorValue("color", color);
    sortOrder = s.Int("sortOrder", sortOrder);
    cornerRadius = s.Float("cornerRadius", cornerRadius);
    preserveAspect = s.Bool("preserveAspect", preserveAspect);
}

void Image::Describe(Value& out) const {
    out.Set("sprite", sprite);
    out.Set("color", ColorValue(color));
    out.Set("downloaded", static_cast<bool>(bytes));
}

// --- Button ----------------------------------------------------------------------------------

bool Button::Click() {
    // The return value tells whether the click was accepted, so an active button without listeners
    // still returns true.
    if (!interactable || !Enabled() || Obj().Removing() || !Obj().ActiveInHierarchy()) return false;
    // Copy first: a binding may rewire this button (or remove it) while the others run.
    auto actions = onClick;
    // The reference turns empty once the button is gone, and the check before each action then
    // skips the remaining ones. The action already running lives in the local copy, so it outlasts
    // the button.
    Ref<Component> self(this);
    for (auto& action : actions) {
        if (!self) break;
        action();
    }
    return true;
}

void Button::Configure(const ComponentSettings& s) {
    interactable = s.Bool("interactable", interactable);
    normalColor = s.ColorValue("normalColor", normalColor);
    pressedColor = s.ColorValue("pressedColor", pressedColor);
    disabledColor = s.ColorValue("disabledColor", disabledColor);
}

void Button::Describe(Value& out) const {
    out.Set("interactable", interactable);
    out.Set("listeners", static_cast<int>(onClick.size()));
}

// --- Slider ----------------------------------------------------------------------------------

void Slider::SetValue(float v) {
    float clamped = Clamp01(v);
    // Setting the present value again calls no listener, which also ends the loop when a listener
    // sets the same value back.
    if (clamped == value) return;
    value = clamped;
    auto actions = onChanged;
    for (auto& action : actions)
        action(value);
}

void Slider::SetValueWithoutNotify(float v) {
    // For showing a value that came from elsewhere, without the listeners treating it as a user's
    // change.
    value = Clamp01(v);
}

void Slider::Configure(const ComponentSettings& s) {
    // Configuring clamps like SetValue but calls no listener.
    value = Clamp01(s.Float("value", value));
    interactable = s.Bool("interactable", interactable);
}

void Slider::Describe(Value& out) const {
    out.Set("value", value);
    out.Set("interactable", interactable);
}

// --- TextInput -------------------------------------------------------------------------------

void TextInput::SetText(const std::string& value) {
    // Splitting first means that both the limit and the rebuilt string work on whole characters.
    auto chars = Utf8::Characters(value);
    if (chars.size() > characterLimit) chars.resize(characterLimit);
    std::string joined;
    for (const auto& c : chars)
        joined += c;
    if (joined == text) return;
    text = std::move(joined);
    Notify();
}

void TextInput::AppendText(const std::string& typed) {
    // Goes through SetText so that the limit covers old and new text together: with a limit of 5,
    // "abcd" plus "xyz" becomes "abcdx".
    SetText(text + typed);
}

void TextInput::Backspace() {
    auto chars = Utf8::Characters(text);
    // Erasing in an empty field is no change, so the listeners are not called.
    if (chars.empty()) return;
    chars.pop_back();
    std::string joined;
    for (const auto& c : chars)
        joined += c;
    text = std::move(joined);
    Notify();
}

std::string TextInput::DisplayText() const {
    if (!password) return text;
    return std::string(Utf8::Characters(text).size(), '*');
}

void TextInput::Notify() {
    auto actions = onChanged;
    for (auto& action : actions)
        action(text);
}

void TextInput::Configure(const ComponentSettings& s) {
    placeholder = s.String("placeholder", placeholder);
    password = s.Bool("password", password);
    interactable = s.Bool("interactable", interactable);
    fontSize = s.Float("fontSize", fontSize);
    textColor = s.ColorValue("textColor", textColor);
    int limit = s.Int("characterLimit", static_cast<int>(characterLimit));
    if (limit <= 0) s.Fail("characterLimit must be positive");
    // The cast to an unsigned size follows the check, because a negative number would turn into a
    // huge limit.
    characterLimit = static_cast<std::size_t>(limit);
    SetText(s.String("text", text));
}

void TextInput::Describe(Value& out) const {
    // A password field never shows its text, not even to tools.
    out.Set("text", password ? DisplayText() : text);
    out.Set("password", password);
    out.Set("focused", focused);
}

// --- ScrollArea ------------------------------------------------------------------------------

Object* ScrollArea::Content() const {
    return Obj().FindChild(contentName);
}

Vec2 ScrollArea::ContentSize() const {
    Object* content = Content();
    // Without a content child the size is a default Vec2, and nothing here has to treat that as an
    // error.
    return content ? content->Size() : Vec2{};
}

void ScrollArea::SetContentSize(Vec2 size) {
    if (Object* content = Content()) content->SetSize(size);
    // Passing the present offset again both clamps it to the new range and repositions the
    // content. Going from 500 to 350 high in a 300 high window pulls an offset of 200 back to 50.
    SetOffset(offset);
}

void ScrollArea::SetOffset(Vec2 value) {
    Vec2 view = Obj().Size();
    Vec2 content = ContentSize();
    float maxX = std::max(0.0f, content.x - view.x);
    float maxY = std::max(0.0f, content.y - view.y);
    // A direction that is switched off is forced to 0, whatever the caller asks for.
    offset.x = horizontal ? std::clamp(value.x, 0.0f, maxX) : 0.0f;
    offset.y = vertical ? std::clamp(value.y, 0.0f, maxY) : 0.0f;
    ApplyOffset();
}

void ScrollArea::ApplyOffset() {
    Object* content = Content();
    if (!content) return;
    if (!restTaken) {
        // Every position is computed from this rest position, not from the last one, so repeated
        // scrolling does not build up error.
        contentRest = content->LocalPosition();
        restTaken = true;
    }
    // Scrolling down moves the content up.
    content->SetLocalPosition({contentRest.x - offset.x, contentRest.y + offset.y, contentRest.z});
}

void ScrollArea::Start() {
    // Records the rest position at start, if the content exists by then; otherwise the first later
    // call that finds it does so.
    ApplyOffset();
}

void ScrollArea::Configure(const ComponentSettings& s) {
    vertical = s.Bool("vertical", vertical);
    horizontal = s.Bool("horizontal", horizontal);
    contentName = s.String("content", contentName);
}

void ScrollArea::Describe(Value& out) const {
    Vec2 size = ContentSize();
    out.Set("contentSize", Value(std::vector<float>{size.x, size.y}));
    out.Set("offset", Value(std::vector<float>{offset.x, offset.y}));
}

// --- Animator --------------------------------------------------------------------------------

const Animator::State* Animator::Find(const std::string& name) const {
    for (const auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Created() {
    // The effects scale and shift from these values, so replaying one does not build on the result
    // of the last run.
    restScale = Obj().Scale();
    restPosition = Obj().LocalPosition();
}

void Animator::Play(const std::string& stateName) {
    // An unknown name is logged and leaves the animation now running as it is.
    if (!Find(stateName)) {
        Log::Error("Animation state not found: " + stateName);
        return;
    }
    current = stateName;
    elapsed = 0.0f;
    playing = true;
    ++playCount;
    // Shows the first pose at once, not at the next Update; a grow would otherwise flash at full
    // size before starting from zero.
    Apply(0.0f);
}

void Animator::Update() {
    if (!playing) return;
    const State* state = Find(current);
    // Configure can replace the states while one plays, so the name is looked up again each time
    // and playing stops if it is gone.
    if (!state) {
        playing = false;
        return;
    }
    elapsed += Time::DeltaTime();
    // After 0.25 s of a 0.5 s state t is 0.5. A duration of zero or less finishes on the first
    // Update.
    float t = state->duration > 0.0f ? std::min(1.0f, elapsed / state->duration) : 1.0f;
    Apply(t);
    // Stops only after Apply has run with exactly 1, so the final pose is reached even when the
    // last frame overshoots.
    if (t >= 1.0f) playing = false;
}

void Animator::Apply(float t) {
    const State* state = Find(current);
    if (!state) return;
    constexpr float PI = 3.14159265f;
    if (state->kind == "pulse") {
        // Half a sine wave: with amount 0.2 the scale peaks at 1.2 times rest halfway through and
        // is back at rest at the end.
        Obj().SetScale(restScale * (1.0f + state->amount * std::sin(PI * t)));
    } else if (state->kind == "grow") {
        // Eases out so the growth settles softly at full size.
        float eased = 1.0f - (1.0f - t) * (1.0f - t);
        Obj().SetScale(restScale * eased);
    } else if (state->kind == "fade") {
        // Replaces the image's own alpha, so a fade runs from clear to fully opaque. Without an
        // Image it does nothing.
        if (auto* image = Obj().GetComponent<Image>()) image->color.a = t;
    } else if (state->kind == "shake") {
        // Four full swings to each side that shrink as t grows; the last factor is 0 at t = 1,
        // which puts the object back exactly at rest.
        float dx = state->amount * std::sin(t * PI * 8.0f) * (1.0f - t);
        Obj().SetLocalPosition({restPosition.x + dx, restPosition.y, restPosition.z});
    }
}

void Animator::Configure(const ComponentSettings& s) {
    const Value* list = s.Raw().Find("states");
    // No states setting keeps the present list, whereas an empty list clears it.
    if (!list) return;
    if (!list->IsArray()) s.Fail("states must be a list");
    states.clear();
    for (const auto& item : list->Items()) {
        State st;
        st.name = item.Find("name") ? item.Find("name")->AsString() : "";
        if (st.name.empty()) s.Fail("every animation state needs a name");
        if (const Value* k = item.Find("kind")) st.kind = k->AsString(st.kind);
        // Checked here because Apply silently ignores a kind it does not know.
        if (st.kind != "pulse" && st.kind != "grow" && st.kind != "fade" && st.kind != "shake")
            s.Fail("unknown animation kind " + st.kind);
        if (const Value* d = item.Find("duration"))
            st.duration = static_cast<float>(d->AsNumber(st.duration));
        if (const Value* a = item.Find("amount")) st.amount = static_cast<float>(a->AsNumber(st.amount));
        states.push_back(st);
    }
}

void Animator::Describe(Value& out) const {
    out.Set("state", current);
    out.Set("playing", playing);
    out.Set("playCount", playCount);
}

}  // namespace kf
