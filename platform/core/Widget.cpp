/*
 * Defaults a widget's pointer area to its object's WorldRect, unless overridden.
 */
#include "platform/core/Widget.h"

#include "platform/core/Object.h"

namespace kf {

Rect Widget::HitRect() const {
    return Obj().WorldRect();
}

}  // namespace kf
