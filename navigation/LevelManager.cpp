/*
 * Turns menu taps into requests and screen changes. The request handlers share one path: play the
 * click, store the selection in ResponseDetails, turn the loader on, then start a routine on
 * APICalls, often naming the screen that shows the answer. The selection must be stored first,
 * because request addresses and the next screen are built from it. Direct moves go through
 * LoadLevel, which also keeps the record of where a game was entered from. The loader goes off
 * when a screen has loaded or when Api finds no request object.
 */
#include "navigation/LevelManager.h"

#include <cstdlib>

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "menus/BrowserPopup.h"
#include "menus/FilterButton.h"
#include "navigation/Screens.h"
#include "net/APICalls.h"
#include "net/DeckDetail.h"
#include "net/Loader.h"
#include "net/WordListCache.h"
#include "platform/core/BuildSettings.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/Value.h"
#include "platform/core/ui/TextInput.h"
#include "playfield/WordAPI.h"
#include "state/PlayerPrefsManager.h"
#include "state/ResponseDetails.h"

void LevelManager::Configure(const kf::ComponentSettings& s) {
    browserPopupTemplate = s.OptionalTemplate("browserPopupTemplate");
}

void LevelManager::Created() {
    levelManager = this;
    Obj().GetEngine().AddScreenLoadedListener(*this, [this](const std::string&) { HideLoader(); });
}

void LevelManager::Start() {
    levelManager = this;
    // Only the preload screen goes on to check the stored token; on other screens Start ends here.
    if (Obj().GetEngine().ScreenName() != Screens::PRELOAD) return;
    if (APICalls* api = Api()) StartRoutine(api->ValidateUserToken());
}

void LevelManager::LoadLevel(std::string name) {
    if (name == Screens::MAIN_MENU) ResponseDetails::groupSelected = false;
    const std::string& current = kf::Engine::Current().ScreenName();
    // Loading the game from the game itself keeps the earlier origin. Otherwise LeaveModeChoice,
    // which returns to gameCameFrom, would lead back into the game.
    if (name == Screens::GAME && current != Screens::GAME) ResponseDetails::gameCameFrom = current;
    // By value: between frames the load happens at once and removes whoever asked for it.
    kf::Engine::Current().LoadScreen(name);
}

void LevelManager::Login() {
    SFXManager::PlayClick();
    APICalls* api = Api();
    // An address or password the server cannot take is named here, and nothing is sent.
    if (!api || !api->AccountFormReady(true)) return;
    LoaderOn();
    StartRoutine(api->LoginRequest());
}

void LevelManager::Logout() {
    SFXManager::PlayClick();
    // Logging out is local: the stored token is overwritten and the title screen opens, with no
    // request sent.
    PlayerPrefsManager::SetAuthToken("");
    LoadLevel(Screens::TITLE);
}

void LevelManager::CreateAccount() {
    SFXManager::PlayClick();
    APICalls* api = Api();
    if (!api || !api->AccountFormReady(true)) return;
    LoaderOn();
    // A new account sees the menu, library and deck tips again, whether or not it is made.
    PlayerPrefsManager::SetLibraryTip(0);
    PlayerPrefsManager::SetDeckTip(0);
    PlayerPrefsManager::SetSubdeckTip(0);
    StartRoutine(api->CreateAccount());
}

void LevelManager::ForgotPassword() {
    SFXManager::PlayClick();
    APICalls* api = Api();
    if (!api || !api->AccountFormReady(false)) return;
    LoaderOn();
    StartRoutine(api->PasswordRequest());
}

void LevelManager::LoadProfile() {
    SFXManager::PlayClick();
    LoaderOn();
    if (APICalls* api = Api()) StartRoutine(api->GetProfile(api->domain_url + "/game/profile.json"));
}

void LevelManager::RestoreMenuMusic() {
    MusicManager* music = MusicManager::item.Get();
    // Music already marked as the menu's is left alone, so going from one menu screen to another
    // does not start the track again.
    if (!music || music->menuMusicPlaying) return;
    // The clock may be stopped after game over, and the fade-in needs it running.
    kf::Time::SetTimeScale(1.0f);
    music->ChangeMusic(MusicManager::MENU_TRACK);
}

void LevelManager::LoadLibrary() {
    if (ResponseDetails::offline) {
        // Without the server the library is the kept word lists; nothing is asked.
        RestoreMenuMusic();
        SFXManager::PlayClick();
        ResponseDetails::randomPlay = false;
        LoadLevel(Screens::LIBRARY);
        return;
    }
    SendLibraryRequest("");
}

void LevelManager::BackToLibrary() {
    APICalls* api = APICalls::item.Get();
    // A name in leaveWithoutAnswer means going straight to that screen, with no new request.
    if (api && !api->leaveWithoutAnswer.empty()) {
        SFXManager::PlayClick();
        LoadLevel(api->leaveWithoutAnswer);
        return;
    }
    // The way back if the server does not answer: the library while a stored deck list can still
    // fill it, else the main menu.
    SendLibraryRequest(ResponseDetails::decksJSON.empty() ? Screens::MAIN_MENU : Screens::LIBRARY);
}

void LevelManager::SendLibraryRequest(std::string offlineBack) {
    RestoreMenuMusic();
    SFXManager::PlayClick();
    // PlaySubdeck does not clear this flag, so it has to be cleared on the way into the library,
    // or a subdeck chosen there would start with random play still set.
    ResponseDetails::randomPlay = false;
    LoaderOn();
    if (APICalls* api = Api())
        StartRoutine(api->SendGetRequest(api->domain_url + "/game/userdecks.json?page=1", APICalls::DECK_LIST,
                                         Screens::LIBRARY, std::move(offlineBack)));
}

void LevelManager::LoadDeck(const DeckDetail& deck) {
    SFXManager::PlayClick();
    // Must come before the address is built, since that reads the id back from ResponseDetails:
    // deck 12 asks for "/game/userdecks/12.json?page=1".
    SelectDeck(deck);
    LoaderOn();
    if (APICalls* api = Api())
        StartRoutine(api->SendGetRequest(api->domain_url + "/game/userdecks/" +
                                             std::to_string(ResponseDetails::selectedDeckID) + ".json?page=1",
                                         APICalls::SUBDECK_LIST, Screens::DECK));
}

void LevelManager::LoadShopDeck(const DeckDetail& deck) {
    SFXManager::PlayClick();
    SelectDeck(deck);
    LoaderOn();
    if (APICalls* api = Api())
        StartRoutine(api->SendGetRequest(
            api->domain_url + "/game/decks/" + std::to_string(ResponseDetails::selectedDeckID) + ".json",
            APICalls::SUBDECK_LIST, Screens::SHOP_DECK));
}

// Adds the deck last stored by SelectDeck, so a deck must have been opened first. The callback is
// handed on to the request and is dropped when there is no request object.
void LevelManager::AddShopDeckToLibrary(std::function<void()> added) {
    SFXManager::PlayClick();
    LoaderOn();
    if (APICalls* api = Api())
        StartRoutine(api->AddLibraryDeck(ResponseDetails::selectedDeckID, std::move(added)));
}

// The four fields change together: SubdeckLoader fills the deck screen's title, author and cover
// from them, and these must belong to the same deck as the id that is requested.
void LevelManager::SelectDeck(const DeckDetail& deck) {
    ResponseDetails::selectedDeckID = deck.id;
    ResponseDetails::selectedDeckName = deck.name;
    ResponseDetails::selectedDeckAuthor = deck.author;
    ResponseDetails::selectedDeckUrl = deck.cover_url;
}

void LevelManager::LoadCategoryResults(const std::string& query) {
    SFXManager::PlayClick();
    LoaderOn();
    ResponseDetails::categoryQuery = query;
    // The results (and the way back to them) are category results, not an old search.
    ResponseDetails::searchQuery.reset();
    if (APICalls* api = Api())
        StartRoutine(api->SendGetRequest(api->CatalogueUrl(query, std::nullopt), APICalls::DECK_LIST,
                                         Screens::SHOP_RESULTS));
}

void LevelManager::LoadSearchResults() {
    SFXManager::PlayClick();
    LoaderOn();
    kf::Object* box = Obj().GetEngine().Find("SearchQuery", true);
    auto* input = box ? box->GetComponent<kf::TextInput>() : nullptr;
    // A missing search box or input counts as an empty text.
    std::string text = input ? input->Text() : "";
    std::string categories = SelectedCategories();
    // Both parts of the search are kept because ShopSubdeckScroll::ReloadSearchResults repeats the
    // request from them. It tells a search from browsing by whether searchQuery holds a value, not
    // by its text.
    ResponseDetails::categoryQuery = categories;
    // An empty text is still a search.
    ResponseDetails::searchQuery = text;
    if (APICalls* api = Api())
        StartRoutine(api->SendGetRequest(api->CatalogueUrl(categories, text), APICalls::DECK_LIST,
                                         Screens::SEARCH_RESULTS));
}

// Joins the chosen categories with commas and none at the ends: "a" and "b" give "a,b", and no
// chosen filter gives an empty string. The names go in as they are, in the order the engine finds
// the filters.
std::string LevelManager::SelectedCategories() {
    std::string joined;
    for (FilterButton* filter : kf::Engine::Current().FindComponents<FilterButton>(true)) {
        if (!filter->addCategory) continue;
        if (!joined.empty()) joined += ',';
        joined += filter->categoryName;
    }
    return joined;
}

void LevelManager::StartGame(bool selectedMode) {
    if (MusicManager* music = MusicManager::item.Get())
        if (kf::AudioPlayer* player = music->music.Get()) player->Stop();
    if (SFXManager* sfx = SFXManager::item.Get()) SFXManager::PlaySound(sfx->modeSelectSound);
    // The mode is set before any words are asked for, because a kept list can start playing within
    // this same call.
    if (WordAPI* api = WordAPI::wordAPI.Get()) api->gameMode = selectedMode;
    APICalls* api = Api();
    if (!api) return;
    if (ResponseDetails::offline) {
        // Without the server a kept list of this selection plays at once; without one the word
        // request goes and its failure says so.
        const WordListCache cache(Obj().GetEngine().DataDir());
        if (auto words = cache.Find(WordListCache::SelectedKey())) {
            api->PlayOffline(*words);
            return;
        }
    }
    LoaderOn();
    StartRoutine(api->GetWords());
}

void LevelManager::PlayRandom() {
    SFXManager::PlayClick();
    ResponseDetails::randomPlay = true;
    // A group left selected by an earlier game would otherwise win over the random selection.
    ResponseDetails::groupSelected = false;
    LoadLevel(Screens::GAME);
}

void LevelManager::LeaveModeChoice() {
    SFXManager::PlayClick();
    // A mode tap stops the menu track for the game; when no game came of it the track comes back.
    if (MusicManager* music = MusicManager::item.Get()) {
        kf::AudioPlayer* player = music->music.Get();
        // The flag alone does not tell: StartGame stops the player without changing
        // menuMusicPlaying, so the player is asked as well. RestoreMenuMusic looks only at the
        // flag and would return early in that case.
        if (!music->menuMusicPlaying || (player && !player->IsPlaying())) {
            kf::Time::SetTimeScale(1.0f);
            music->ChangeMusic(MusicManager::MENU_TRACK);
        }
    }
    const std::string& from = ResponseDetails::gameCameFrom;
    // Going back to the preload screen would run its token check again, so that origin, like an
    // empty one, leads to the main menu.
    LoadLevel(from.empty() || from == Screens::PRELOAD ? std::string(Screens::MAIN_MENU) : from);
}

void LevelManager::PlayKeptList(const std::string& key) {
    SFXManager::PlayClick();
    // Both flags are cleared first, so each branch below sets only its own. A key of no known kind
    // leaves them cleared and opens no screen.
    ResponseDetails::groupSelected = false;
    ResponseDetails::randomPlay = false;
    // The keys are those WordListCache::KeyFor makes.
    const auto idAfter = [&key](std::size_t prefix) { return std::atoi(key.c_str() + prefix); };
    if (key == "random") {
        ResponseDetails::randomPlay = true;
    } else if (key.rfind("group/", 0) == 0) {
        ResponseDetails::groupSelected = true;
        ResponseDetails::selectedGroupID = idAfter(6);
        // The best of this group is not known here; the server keeps the higher of two scores.
        ResponseDetails::groupScore = 0;
    } else if (key.rfind("subdeck/", 0) == 0) {
        ResponseDetails::selectedSubdeckID = idAfter(8);
    } else {
        kf::Log::Error("Not a kept list: " + key);
        return;
    }
    LoadLevel(Screens::GAME);
}

void LevelManager::PlaySubdeck(int subdeckId) {
    ResponseDetails::selectedSubdeckID = subdeckId;
    // LoadLevel clears this only on the way to the main menu, so a group from an earlier game
    // could still be selected here.
    ResponseDetails::groupSelected = false;
    LoadLevel(Screens::GAME);
}

void LevelManager::PlayClickSound() {
    SFXManager::PlayClick();
}

void LevelManager::OpenBrowser(const std::string& url) {
    kf::Engine& engine = Obj().GetEngine();
    kf::Object* canvas = engine.Find("PrimaryCanvas", true);
    if (!browserPopupTemplate || !canvas) {
        kf::Log::Error("This screen cannot ask to open a web page");
        return;
    }
    kf::Object& popup = engine.Instantiate(browserPopupTemplate, canvas);
    if (auto* browser = popup.GetComponent<BrowserPopup>()) {
        browser->browserUrl = url;
        // Any address other than the terms_url setting is named as the privacy page, so a third
        // page would need its own case here.
        browser->pageName = url == kf::BuildSettings::Get("terms_url") ? TERMS_PAGE : PRIVACY_PAGE;
    }
    Loader::ClickableButtons(false);
}

void LevelManager::HideLoader() {
    // Looked up afresh, since the reference held may be to the loader of a screen that has gone.
    // LoaderOn, by contrast, searches only when it holds none.
    loader = Obj().GetEngine().FindComponent<Loader>(true);
    if (Loader* indicator = loader.Get()) indicator->TurnOff();
}

void LevelManager::LoaderOn() {
    if (!loader) loader = Obj().GetEngine().FindComponent<Loader>(true);
    if (Loader* indicator = loader.Get()) indicator->TurnOn();
}

// Returns the request object or null, and callers must check. Several of them turn the loader on
// first, so the null case turns it off again; with no request started, no answer would come to end
// it.
APICalls* LevelManager::Api() {
    APICalls* api = APICalls::item.Get();
    if (!api) {
        kf::Log::Error("This screen has no request object");
        if (Loader* indicator = loader.Get()) indicator->TurnOff();
    }
    return api;
}

void LevelManager::Describe(kf::JsonWriter& out) const {
    out.Set("loader", static_cast<bool>(loader));
    out.Set("browserPopupTemplate",
            browserPopupTemplate ? kf::Value(browserPopupTemplate->Name()) : kf::Value());
}
