/*
 * Picks one of two list templates and creates it in the screen's canvas as soon as the loader
 * itself is created.
 */
#include "menus/LibraryLoader.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "state/ResponseDetails.h"

void LibraryLoader::Configure(const kf::ComponentSettings& s) {
    deckListTemplate = s.Template("deckListTemplate");
    keptListTemplate = s.OptionalTemplate("keptListTemplate");
}

void LibraryLoader::Created() {
    kf::Engine& engine = Obj().GetEngine();
    kf::Object* canvas = engine.Find("PrimaryCanvas", true);
    if (!canvas) {
        kf::Log::Error("The library screen has no \"PrimaryCanvas\"");
        return;
    }
    // The kept list's template is optional, so without it the deck list is used even when offline.
    const bool offline = ResponseDetails::offline && keptListTemplate;
    engine.Instantiate(offline ? keptListTemplate : deckListTemplate, canvas);
}
