/*
 * Reads both switches from the store: a missing or non-int entry means off, any nonzero int on.
 */
#include "platform/core/Look.h"

#include "platform/core/PrefsStore.h"

namespace kf {

Look Look::FromPrefs(const PrefsStore& prefs) {
    Look look;
    look.largeText = prefs.GetInt(LARGE_TEXT_KEY, 0) != 0;
    look.highContrast = prefs.GetInt(HIGH_CONTRAST_KEY, 0) != 0;
    return look;
}

}  // namespace kf
