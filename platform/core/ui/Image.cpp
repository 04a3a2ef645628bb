#include "platform/core/ui/Image.h"

#include "platform/core/Log.h"
#include "platform/core/ScreenData.h"
#include "platform/core/ui/WidgetValues.h"

namespace kf {

void Image::SetSprite(std::string resourcePath) {
    if (resourcePath == sprite && !bytes) return;
    sprite = std::move(resourcePath);
    bytes.reset();
    ++revision;
}

bool Image::SetSpriteBytes(std::string data, std::string name) {
    if (data.empty() || data.size() > MAX_PICTURE_BYTES) {
        Log::Error("Image Load Error: " + name);
        return false;
    }
    bytes = std::make_shared<const std::string>(std::move(data));
    sprite = std::move(name);
    ++revision;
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
    out.Set("color", ui::ColorValue(color));
    out.Set("downloaded", static_cast<bool>(bytes));
}

}  // namespace kf
