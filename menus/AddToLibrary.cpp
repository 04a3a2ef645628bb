/*
 * Lets the player put the selected shop deck into the library, showing either an add button or a
 * note that it is there. Created starts in Asking, with both hidden; Start checks through APICalls
 * and Add requests the change, and both answers pass through Show, which sets the state, the two
 * objects and the subdeck rows together. Without an APICalls instance the control stays in Asking.
 */
#include "menus/AddToLibrary.h"

#include "menus/ShopSubdeck.h"
#include "navigation/LevelManager.h"
#include "net/APICalls.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/ui/Button.h"
#include "state/ResponseDetails.h"

void AddToLibrary::Configure(const kf::ComponentSettings& s) {
    addButton = s.Require<kf::Object>(s.String("addButton", "AddButton"));
    inLibraryNote = s.Require<kf::Object>(s.String("inLibraryNote", "InLibrary"));
}

void AddToLibrary::Created() {
    if (!kf::BindButton(addButton.Get(), *this, &AddToLibrary::Add))
        kf::Log::Error("The library control has no button");
    Show(State::Asking);
}

void AddToLibrary::Start() {
    APICalls* api = APICalls::item.Get();
    if (!api) return;
    kf::Ref<AddToLibrary> self(this);
    // Runs on this control, so an answer after the screen has gone is dropped.
    StartRoutine(api->CheckLibraryDeck(ResponseDetails::selectedDeckID, [self](bool inLibrary) {
        if (AddToLibrary* control = self.Get())
            control->Show(inLibrary ? State::InLibrary : State::NotInLibrary);
    }));
}

void AddToLibrary::Add() {
    LevelManager* levels = LevelManager::levelManager.Get();
    if (!levels) return;
    kf::Ref<AddToLibrary> self(this);
    // The button gives way to the note only when the level manager calls back; until then it stays
    // up. The Ref covers a control that is gone by that time.
    levels->AddShopDeckToLibrary([self] {
        if (AddToLibrary* control = self.Get()) control->Show(State::InLibrary);
    });
}

// While Asking, the subdeck rows are told false, the same as for a deck that is not in the
// library.
void AddToLibrary::Show(State shown) {
    state = shown;
    if (kf::Object* button = addButton.Get()) button->SetActive(shown == State::NotInLibrary);
    if (kf::Object* note = inLibraryNote.Get()) note->SetActive(shown == State::InLibrary);
    // The deck goes into the library whole, so every subdeck row shows what the deck does.
    for (ShopSubdeck* row : Obj().GetEngine().FindComponents<ShopSubdeck>(true))
        row->ShowInLibrary(shown == State::InLibrary);
}

void AddToLibrary::Describe(kf::JsonWriter& out) const {
    out.Set("state", state == State::Asking         ? "asking"
                     : state == State::NotInLibrary ? "not in library"
                                                    : "in library");
}
