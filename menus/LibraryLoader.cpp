/*
 * Instantiates the deck list under "PrimaryCanvas" as soon as the loader is created; without that
 * canvas it logs an error and makes no list.
 */
#include "menus/LibraryLoader.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

void LibraryLoader::Configure(const kf::ComponentSettings& s) {
    deckListTemplate = s.Template("deckListTemplate");
}

void LibraryLoader::Created() {
    kf::Engine& engine = Obj().GetEngine();
    kf::Object* canvas = engine.Find("PrimaryCanvas", true);
    if (!canvas) {
        kf::Log::Error("The library screen has no \"PrimaryCanvas\"");
        return;
    }
    engine.Instantiate(deckListTemplate, canvas);
}
