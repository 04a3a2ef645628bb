/*
 * Draws the engine's UI in the browser. Paint builds a draw list, compares it with the one painted
 * last and, when something differs or the caller insists, sends it to the page item by item.
 * PaintItem packs each item into an array of floats, and PictureId turns a sprite into the number
 * the page knows its picture by, loading it on first use. The frame counter stamps pictures as
 * they are used, which lets DropUnused release downloaded ones left idle.
 */
#include "platform/web/WebCanvas.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PictureHeader.h"
#include "platform/core/WholeFile.h"
#include "platform/core/ui/Camera.h"

extern "C" {
int kf_web_take_changed();
void kf_web_begin_frame(float r, float g, float b, float x, float y, float w, float h);
void kf_web_paint(const float* fields, const char* text, int textLength);
float kf_web_measure(const char* text, int length, int bold, int markup, float pixelSize);
void kf_web_sprite_load(int id, const char* bytes, int length, const char* mime);
void kf_web_sprite_drop(int id);
}

namespace kf {
namespace {

// Pictures not drawn for this many frames give their decoded copy back to the browser.
constexpr std::uint64_t UNUSED_FRAMES = 600;

// The picture's type from its first bytes (downloaded covers), else from its name.
const char* MimeOf(const std::string& bytes, const std::string& name) {
    // The leading bytes win over the name, so JPEG data in a file called cover.png is still given
    // as image/jpeg. Passing 0 to rfind tests only the start of the data, whereas the <svg tag may
    // stand anywhere, after an XML header for instance.
    if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
    if (bytes.rfind("\xFF\xD8", 0) == 0) return "image/jpeg";
    if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
    if (bytes.rfind("RIFF", 0) == 0) return "image/webp";
    if (bytes.find("<svg") != std::string::npos) return "image/svg+xml";
    if (name.ends_with(".png")) return "image/png";
    return "application/octet-stream";
}

}  // namespace

float WebCanvas::BrowserMeasurer::Width(const std::string& text, bool bold, bool markup, float pixelSize) {
    // Written as a negated comparison so that a NaN size also gives 0 and does not reach the
    // browser.
    if (text.empty() || !(pixelSize > 0.0f)) return 0.0f;
    return kf_web_measure(text.data(), static_cast<int>(text.size()), bold ? 1 : 0, markup ? 1 : 0,
                          pixelSize);
}

WebCanvas::WebCanvas(const Engine& e) : engine(e) {}

WebCanvas::~WebCanvas() {
    // The page holds the decoded pictures outside this object, so they must be given back by id. A
    // negative id marks a picture that was never loaded.
    for (auto& [name, picture] : files)
        if (picture.id >= 0) kf_web_sprite_drop(picture.id);
    for (auto& [bytes, picture] : downloaded)
        if (picture.id >= 0) kf_web_sprite_drop(picture.id);
}

const DrawList& WebCanvas::BuildList() {
    // The list is laid out with the browser's own text widths. It is a member that the next build
    // overwrites, so the returned reference shows only the latest frame.
    builder.Build(engine, list, measurer);
    return list;
}

int WebCanvas::PictureId(const DrawItem& item) {
    Picture* picture = nullptr;
    std::string mimeName;
    if (item.pictureBytes) {
        // Downloads are keyed by the address of their bytes, not by name. The entry keeps its own
        // hold on the bytes, since otherwise they could be freed and another download at the same
        // address would be taken for this picture.
        auto [it, added] = downloaded.try_emplace(item.pictureBytes.get());
        picture = &it->second;
        if (added) {
            picture->bytes = item.pictureBytes;
            // A download the browser is not given to decode: one that is no PNG or JPEG, or that
            // claims a picture larger than any the game draws.
            std::uint32_t w = 0;
            std::uint32_t h = 0;
            const std::string& bytes = *item.pictureBytes;
            // The size is read from the header before the browser decodes anything. A side of
            // exactly MAX_PICTURE_SIDE still passes. A refused picture keeps its entry without an
            // id, so the error is not logged again while that entry lasts.
            if (DeclaredPictureSize(bytes, w, h) && w > 0 && h > 0 && w <= MAX_PICTURE_SIDE &&
                h <= MAX_PICTURE_SIDE) {
                picture->id = nextId++;
                kf_web_sprite_load(picture->id, bytes.data(), static_cast<int>(bytes.size()),
                                   MimeOf(bytes, item.sprite));
            } else {
                Log::Error("Image Load Error: " + item.sprite);
            }
        }
    } else {
        if (item.sprite.empty()) return -1;
        auto [it, added] = files.try_emplace(item.sprite);
        picture = &it->second;
        if (added) {
            std::filesystem::path base = engine.ResourcePath(item.sprite);
            std::string bytes;
            std::string found;
            // The first file that reads wins: for a/b it tries a/b.svg, then a/b.png, then a/b as
            // given. The extension is appended, not replaced, so a name with a dot in it stays
            // whole.
            for (const char* ext : {".svg", ".png", ""}) {
                std::filesystem::path path = base;
                path += ext;
                if (!base.empty() && ReadWholeFile(path, bytes)) {
                    found = path.string();
                    break;
                }
            }
            if (!found.empty()) {
                picture->id = nextId++;
                // The bytes are local to this block, so the page must take its copy before the
                // call returns.
                kf_web_sprite_load(picture->id, bytes.data(), static_cast<int>(bytes.size()),
                                   MimeOf(bytes, found));
            }
        }
    }
    // Every request refreshes the stamp, also for pictures without an id, and this is what keeps
    // an entry from counting as unused.
    picture->lastUsed = frame;
    return picture->id;
}

void WebCanvas::DropUnused() {
    auto drop = [&](auto& table) {
        for (auto it = table.begin(); it != table.end();) {
            // The stamp never exceeds the current frame, so the subtraction cannot wrap. A picture
            // last used in frame 100 stays through frame 700 and may go from 701 on.
            if (frame - it->second.lastUsed > UNUSED_FRAMES) {
                if (it->second.id >= 0) kf_web_sprite_drop(it->second.id);
                it = table.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(downloaded);
    // A missing file is not looked for again each frame; found ones are small enough to keep.
}

void WebCanvas::PaintItem(const DrawItem& item, float scale) {
    // Slots 0 to 15 mean the same for every kind: kind, rectangle, rotation, pivot, colour and
    // clip. From 16 on the meaning depends on the kind, and unused slots stay 0. The page reads by
    // position, so both sides must change together.
    float fields[32] = {};
    Vec2 size = engine.ScreenSize();
    // Engine y grows upwards and the page's grows downwards, so the top edge becomes the page's y.
    // On a screen 600 high, a rectangle from 100 to 150 gets y 450 and height 50.
    auto toPixels = [&](const Rect& r, float* out) {
        Vec2 a = engine.CanvasToScreen({r.x, r.y});
        Vec2 b = engine.CanvasToScreen({r.x + r.w, r.y + r.h});
        out[0] = a.x;
        out[1] = size.y - b.y;
        out[2] = b.x - a.x;
        out[3] = b.y - a.y;
    };
    fields[0] = static_cast<float>(item.kind);
    toPixels(item.rect, fields + 1);
    fields[5] = item.rotation;
    Vec2 pivot = engine.CanvasToScreen(item.pivot);
    fields[6] = pivot.x;
    fields[7] = size.y - pivot.y;
    fields[8] = item.color.r;
    fields[9] = item.color.g;
    fields[10] = item.color.b;
    fields[11] = item.color.a;
    // Clipping starts from the whole canvas, so even an item without a clip of its own is cut at
    // the canvas edge.
    Rect clip{0.0f, 0.0f, Engine::CANVAS_WIDTH, Engine::CANVAS_HEIGHT};
    if (item.clipped) clip = clip.Intersect(item.clip);
    if (clip.w <= 0.0f || clip.h <= 0.0f) return;
    toPixels(clip, fields + 12);
    if (item.color.a <= 0.0f) return;
    const char* text = nullptr;
    int textLength = 0;
    switch (item.kind) {
        case DrawKind::Fill:
            fields[16] = item.cornerRadius * scale;
            break;
        case DrawKind::Sprite: {
            int id = PictureId(item);
            if (id < 0) return;
            // The id travels as a float, which holds whole numbers exactly up to 16,777,216.
            fields[16] = static_cast<float>(id);
            fields[17] = item.preserveAspect ? 1.0f : 0.0f;
            fields[18] = item.source.x;
            fields[19] = item.source.y;
            fields[20] = item.source.w;
            fields[21] = item.source.h;
            // The first four borders are measured in the picture and go unscaled; the drawn ones
            // are in canvas units and become pixels. Both run left, bottom, right, top.
            if (!item.slice.Empty()) {
                fields[22] = item.slice.left;
                fields[23] = item.slice.bottom;
                fields[24] = item.slice.right;
                fields[25] = item.slice.top;
                fields[26] = item.sliceDrawn.left * scale;
                fields[27] = item.sliceDrawn.bottom * scale;
                fields[28] = item.sliceDrawn.right * scale;
                fields[29] = item.sliceDrawn.top * scale;
            }
            break;
        }
        case DrawKind::Text:
            if (item.text.empty()) return;
            fields[16] = item.fontSize * scale;
            fields[17] = item.bold ? 1.0f : 0.0f;
            fields[18] = item.markup ? 1.0f : 0.0f;
            fields[19] = item.wrap ? 1.0f : 0.0f;
            fields[20] = item.shrinkToFit ? 1.0f : 0.0f;
            fields[21] = item.minShrink;
            fields[22] = static_cast<float>(item.align);
            fields[23] = static_cast<float>(item.verticalAlign);
            text = item.text.data();
            textLength = static_cast<int>(item.text.size());
            break;
    }
    kf_web_paint(fields, text, textLength);
}

bool WebCanvas::Paint(bool onlyIfChanged) {
    ++frame;
    BuildList();
    Camera* camera = engine.MainCamera();
    Color background = camera ? camera->background : Camera::DEFAULT_BACKGROUND;
    Vec2 size = engine.ScreenSize();
    // Read before the comparison, so the page is asked on every call and not only when the other
    // tests pass.
    bool outsideChanged = kf_web_take_changed() != 0;
    // The sizes must be compared before std::equal, which would otherwise read past the end of a
    // shorter list.
    bool same = !outsideChanged && paints > 0 && size == paintedSize && background == paintedBackground &&
                painted.size() == list.Size() && std::equal(painted.begin(), painted.end(), list.begin());
    if (onlyIfChanged && same) {
        // Pictures still on screen stay loaded.
        for (const DrawItem& item : list)
            if (item.kind == DrawKind::Sprite) PictureId(item);
        return false;
    }
    float scale = engine.CanvasScale();
    Vec2 a = engine.CanvasToScreen({0.0f, 0.0f});
    Vec2 b = engine.CanvasToScreen({Engine::CANVAS_WIDTH, Engine::CANVAS_HEIGHT});
    kf_web_begin_frame(background.r, background.g, background.b, a.x, size.y - b.y, b.x - a.x, b.y - a.y);
    for (const DrawItem& item : list)
        PaintItem(item, scale);
    painted.assign(list.begin(), list.end());
    paintedBackground = background;
    paintedSize = size;
    ++paints;
    // Skipped frames are counted too, but the sweep runs only after a painted one. With the limit
    // of 600, a picture last used in frame 100 goes in frame 720 at the earliest.
    if (frame % 60 == 0) DropUnused();
    return true;
}

}  // namespace kf
