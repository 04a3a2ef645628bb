#pragma once
// The navigation object of a screen: loads screens and carries the menu actions that the
// screens' buttons call. Most actions play the click, leave in ResponseDetails what the next
// screen needs and start a request whose successful answer opens that screen. Requests run on
// this object, so their answers are dropped when its screen is left first.

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/ScreenData.h"

struct DeckDetail;
class APICalls;
class Loader;

class LevelManager : public kf::Component {
  public:
    static inline kf::CurrentInstance<LevelManager> levelManager;

    kf::Ref<Loader> loader;
    kf::TemplateRef browserPopupTemplate;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    // Entering the main menu ends any group choice.
    static void LoadLevel(std::string name);
    void Login();
    void Logout();
    void CreateAccount();
    void ForgotPassword();
    void LoadProfile();
    void LoadLibrary();
    // The deck screen's way back: the library's request as LoadLibrary sends it; once that has
    // failed to connect, the library as it was (or the main menu) without asking.
    void BackToLibrary();
    void LoadDeck(const DeckDetail& deck);
    void LoadShopDeck(const DeckDetail& deck);
    // Puts the catalogue deck on screen (the selected deck) in the player's library; `added()`
    // once the server has it.
    void AddShopDeckToLibrary(std::function<void()> added);
    void LoadCategoryResults(const std::string& query);
    void LoadSearchResults();
    // The categories switched on among the screen's category toggles, joined by ",".
    static std::string SelectedCategories();
    // True is challenge mode, false study mode.
    void StartGame(bool selectedMode);
    void PlayRandom();
    // A kept word list from the offline library (its WordListCache key): the game screen, where
    // the mode choice plays that list.
    void PlayKeptList(const std::string& key);
    // The mode choice's way back: to the screen the game was opened from, with the menu track.
    void LeaveModeChoice();
    // The whole subdeck: no group choice left over from an earlier game decides the words.
    void PlaySubdeck(int subdeckId);
    void PlayClickSound();
    // Back from a game: the clock running again and the menu track fading in. Nothing when the
    // menu music already plays.
    static void RestoreMenuMusic();
    void OpenBrowser(const std::string& url);
    void HideLoader();

    static constexpr const char* TERMS_PAGE = "Terms and Conditions";
    static constexpr const char* PRIVACY_PAGE = "Privacy Policy";

  private:
    void SendLibraryRequest(std::string offlineBack);
    void LoaderOn();
    // The screen's request object, or null (logged) on a screen that has none.
    APICalls* Api();
    // What the deck screens show of the tapped deck row.
    static void SelectDeck(const DeckDetail& deck);
};
