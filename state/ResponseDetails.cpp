/*
 * Keeps a single ResponseDetails object alive for the run and lets it decide, after each screen
 * load, whether that screen's tip stays. Created() runs the first-copy check, and the surviving
 * copy registers HandleTips() as a listener. The stored flags carry the decision from one run to
 * the next.
 */
#include "state/ResponseDetails.h"

#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Value.h"
#include "state/PersistentObject.h"
#include "state/PlayerPrefsManager.h"

void ResponseDetails::Created() {
    SetUpSingleton();
}

void ResponseDetails::SetUpSingleton() {
    // A later screen's copy goes: the run already has its object.
    if (!KeepFirstCopy(*this)) return;
    // Reached by the surviving copy alone. With two listeners, the first would set the flag and
    // the second, finding 1, would destroy the tip on its very first showing.
    Obj().GetEngine().AddScreenLoadedListener(*this,
                                              [this](const std::string& screen) { HandleTips(screen); });
}

void ResponseDetails::HandleTips(const std::string& screen) {
    kf::Object* tip = kf::Find("TutorialTip");
    if (screen == "3-Main Menu") {
        if (PlayerPrefsManager::GetLibraryTip() == 1)
            kf::Destroy(tip);
        else
            PlayerPrefsManager::SetLibraryTip(1);
    } else if (screen == "4-Library") {
        // The kept lists shown offline are not decks: the deck tip waits for the library itself.
        if (PlayerPrefsManager::GetDeckTip() == 1 || offline)
            kf::Destroy(tip);
        else
            PlayerPrefsManager::SetDeckTip(1);
    }
}

void ResponseDetails::Describe(kf::JsonWriter& out) const {
    out.Set("decksJSON", decksJSON);
    out.Set("subdecksJSON", subdecksJSON);
    out.Set("groupsJSON", groupsJSON);
    // Null tells "no search yet" apart from a search for an empty text.
    out.Set("searchQuery", searchQuery ? kf::Value(*searchQuery) : kf::Value(nullptr));
    out.Set("categoryQuery", categoryQuery);
    out.Set("selectedDeckName", selectedDeckName);
    out.Set("selectedDeckAuthor", selectedDeckAuthor);
    out.Set("selectedDeckUrl", selectedDeckUrl);
    out.Set("selectedDeckID", selectedDeckID);
    out.Set("selectedSubdeckID", selectedSubdeckID);
    out.Set("selectedGroupID", selectedGroupID);
    out.Set("decks", decks);
    out.Set("words", words);
    out.Set("streak", streak);
    out.Set("groupScore", groupScore);
    out.Set("groupSelected", groupSelected);
    out.Set("randomPlay", randomPlay);
    out.Set("gameCameFrom", gameCameFrom);
    out.Set("offline", offline);
}
