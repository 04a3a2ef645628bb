/*
 * Sets the results title from the stored query, then instantiates the deck list under
 * "PrimaryCanvas". A missing canvas leaves the title in place but no list.
 */
#include "menus/ShopLoader.h"

#include "menus/RowParts.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Label.h"
#include "state/ResponseDetails.h"

void ShopLoader::Configure(const kf::ComponentSettings& s) {
    deckListTemplate = s.Template("deckListTemplate");
    title = s.Require<kf::Label>("Title");
}

// The search text wins whenever it is set, even if it is empty; the category text is used only
// when no search is stored.
void ShopLoader::Created() {
    // The player's own search text, shown as typed.
    row_parts::ShowPlain(title.Get(), ResponseDetails::searchQuery.value_or(ResponseDetails::categoryQuery));
    kf::Engine& engine = Obj().GetEngine();
    kf::Object* canvas = engine.Find("PrimaryCanvas", true);
    if (!canvas) {
        kf::Log::Error("The catalogue results screen has no \"PrimaryCanvas\"");
        return;
    }
    engine.Instantiate(deckListTemplate, canvas);
}
