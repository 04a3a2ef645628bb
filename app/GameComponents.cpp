/*
 * Ties plain text names to the game's C++ component classes, so that a screen can ask for a
 * component by name. One function does this in a single pass, and the includes supply the classes
 * that its template arguments mention. Both entry points, desktop and web, call it after loading
 * the build settings and before opening the first screen, because a screen opened earlier would
 * ask for names the registry had not yet been given. The comments inside the function group the
 * names by area, which does not always match the folder a header comes from.
 */
#include "app/GameComponents.h"

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "audio/SettingsController.h"
#include "ingame/ButtonControls.h"
#include "ingame/CameraShake.h"
#include "ingame/DictionaryBack.h"
#include "ingame/DictionaryButton.h"
#include "ingame/DictionaryScroll.h"
#include "ingame/GameOver.h"
#include "ingame/GuessStrip.h"
#include "ingame/KanjiHighlight.h"
#include "ingame/KanjiPanel.h"
#include "ingame/LightningBlock.h"
#include "ingame/MultiplierCallout.h"
#include "ingame/OverlayController.h"
#include "ingame/ReviewPanel.h"
#include "ingame/ScoreValue.h"
#include "ingame/SettingsBack.h"
#include "ingame/SettingsButton.h"
#include "ingame/StudyBadge.h"
#include "ingame/WindBlock.h"
#include "ingame/Word.h"
#include "ingame/WordSpawner.h"
#include "menus/AddToLibrary.h"
#include "menus/BrowserPopup.h"
#include "menus/Deck.h"
#include "menus/DeckAuthor.h"
#include "menus/DeckCover.h"
#include "menus/DeckScroll.h"
#include "menus/DeckTitle.h"
#include "menus/DeckType.h"
#include "menus/DeckWordCount.h"
#include "menus/ErrorPopup.h"
#include "menus/FilterButton.h"
#include "menus/GenericPopup.h"
#include "menus/Group.h"
#include "menus/GroupScore.h"
#include "menus/KeptListScroll.h"
#include "menus/LibraryLoader.h"
#include "menus/OfflineNotice.h"
#include "menus/Profile.h"
#include "menus/ReviewDue.h"
#include "menus/Search.h"
#include "menus/ShopDeck.h"
#include "menus/ShopDeckScroll.h"
#include "menus/ShopLoader.h"
#include "menus/ShopSubdeck.h"
#include "menus/ShopSubdeckScroll.h"
#include "menus/Subdeck.h"
#include "menus/SubdeckLoader.h"
#include "menus/SubdeckScroll.h"
#include "menus/SubdeckTitle.h"
#include "menus/WaitPopup.h"
#include "menus/WordCount.h"
#include "menus/WordRange.h"
#include "navigation/LevelManager.h"
#include "navigation/MenuButton.h"
#include "net/APICalls.h"
#include "net/Loader.h"
#include "platform/core/ComponentRegistry.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockController.h"
#include "playfield/BlockPanel.h"
#include "playfield/IceBlock.h"
#include "playfield/KeyboardPlay.h"
#include "playfield/Spawner.h"
#include "playfield/SpawnerTimer.h"
#include "playfield/SwipeManager.h"
#include "playfield/WordAPI.h"
#include "state/ManagerLoader.h"
#include "state/ResponseDetails.h"
#include "state/SettingToggle.h"
#include "tutorial/AITutorial.h"
#include "tutorial/BlockAnimationsTutorial.h"
#include "tutorial/BlockControllerTutorial.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialBlock.h"
#include "tutorial/TutorialWord.h"
#include "tutorial/WordSpawnerTutorial.h"

// Pairs each class, given as the template argument, with a string. The compiler checks the class
// but not the string, so a misspelt literal still builds and leaves the intended name
// unregistered. Renaming a class therefore does not force a new string, while changing a string
// means changing each screen file that uses it. To add a component, include its header and add one
// line whose name is not yet in the list.
void RegisterGameComponents() {
    // Each subsystem adds its components here as it lands.

    // Sound and cross-screen state: the objects that live for the whole run.
    kf::ComponentRegistry::Register<MusicManager>("MusicManager");
    // Registration does not limit a type to one instance. SFXManager and MusicManager see to that
    // themselves: Created keeps the first copy, and a later one marks itself as a duplicate,
    // disables itself and leaves the current instance alone.
    kf::ComponentRegistry::Register<SFXManager>("SFXManager");
    kf::ComponentRegistry::Register<ResponseDetails>("ResponseDetails");
    kf::ComponentRegistry::Register<ManagerLoader>("ManagerLoader");

    // Word bank and controls
    kf::ComponentRegistry::Register<MultiplierCallout>("MultiplierCallout");
    kf::ComponentRegistry::Register<StudyBadge>("StudyBadge");
    kf::ComponentRegistry::Register<GuessStrip>("GuessStrip");
    kf::ComponentRegistry::Register<WordSpawner>("WordSpawner");
    kf::ComponentRegistry::Register<Word>("Word");
    kf::ComponentRegistry::Register<KanjiPanel>("KanjiPanel");
    kf::ComponentRegistry::Register<KanjiHighlight>("KanjiHighlight");
    kf::ComponentRegistry::Register<ButtonControls>("ButtonControls");
    kf::ComponentRegistry::Register<OverlayController>("OverlayController");
    kf::ComponentRegistry::Register<ReviewPanel>("ReviewPanel");
    kf::ComponentRegistry::Register<DictionaryButton>("DictionaryButton");
    kf::ComponentRegistry::Register<SettingsButton>("SettingsButton");
    kf::ComponentRegistry::Register<DictionaryBack>("DictionaryBack");
    kf::ComponentRegistry::Register<SettingsBack>("SettingsBack");
    kf::ComponentRegistry::Register<DictionaryScroll>("DictionaryScroll");
    // The class comes from audio/ although it sits with the controls here. It takes its reference
    // to MusicManager once, in Created, so the music manager has to exist before a screen creates
    // this component; without it the sliders change no volume.
    kf::ComponentRegistry::Register<SettingsController>("SettingsController");
    kf::ComponentRegistry::Register<SettingToggle>("SettingToggle");
    // The same text is also the default clip name of the game-over effect in SFXManager. The two
    // are looked up in different places, so changing one does not call for changing the other.
    kf::ComponentRegistry::Register<GameOver>("GameOver");
    kf::ComponentRegistry::Register<ScoreValue>("ScoreValue");

    // Server requests and navigation
    kf::ComponentRegistry::Register<APICalls>("APICalls");
    kf::ComponentRegistry::Register<Loader>("Loader");
    kf::ComponentRegistry::Register<LevelManager>("LevelManager");
    kf::ComponentRegistry::Register<MenuButton>("MenuButton");

    // Menus and popups
    kf::ComponentRegistry::Register<ErrorPopup>("ErrorPopup");
    kf::ComponentRegistry::Register<WaitPopup>("WaitPopup");
    kf::ComponentRegistry::Register<GenericPopup>("GenericPopup");
    kf::ComponentRegistry::Register<BrowserPopup>("BrowserPopup");
    kf::ComponentRegistry::Register<Profile>("Profile");
    kf::ComponentRegistry::Register<ReviewDue>("ReviewDue");
    kf::ComponentRegistry::Register<FilterButton>("FilterButton");

    // Library, decks, groups and the catalogue
    kf::ComponentRegistry::Register<DeckScroll>("DeckScroll");
    // The Shop prefix is part of the name. Shop and plain variants of the scroll, deck, loader and
    // subdeck types are registered apart, so a screen file has to spell out the one it wants.
    kf::ComponentRegistry::Register<ShopDeckScroll>("ShopDeckScroll");
    kf::ComponentRegistry::Register<Deck>("Deck");
    kf::ComponentRegistry::Register<ShopDeck>("ShopDeck");
    kf::ComponentRegistry::Register<AddToLibrary>("AddToLibrary");
    kf::ComponentRegistry::Register<LibraryLoader>("LibraryLoader");
    kf::ComponentRegistry::Register<KeptListScroll>("KeptListScroll");
    // No include is named after this type, so its declaration arrives through one of the other
    // headers. Removing an include that looks unneeded can break this line.
    kf::ComponentRegistry::Register<KeptList>("KeptList");
    kf::ComponentRegistry::Register<OfflineNotice>("OfflineNotice");
    kf::ComponentRegistry::Register<ShopLoader>("ShopLoader");
    kf::ComponentRegistry::Register<DeckTitle>("DeckTitle");
    kf::ComponentRegistry::Register<DeckAuthor>("DeckAuthor");
    kf::ComponentRegistry::Register<DeckType>("DeckType");
    kf::ComponentRegistry::Register<DeckWordCount>("DeckWordCount");
    kf::ComponentRegistry::Register<DeckCover>("DeckCover");
    kf::ComponentRegistry::Register<SubdeckLoader>("SubdeckLoader");
    kf::ComponentRegistry::Register<SubdeckScroll>("SubdeckScroll");
    kf::ComponentRegistry::Register<ShopSubdeckScroll>("ShopSubdeckScroll");
    kf::ComponentRegistry::Register<Subdeck>("Subdeck");
    kf::ComponentRegistry::Register<ShopSubdeck>("ShopSubdeck");
    kf::ComponentRegistry::Register<SubdeckTitle>("SubdeckTitle");
    kf::ComponentRegistry::Register<WordCount>("WordCount");
    kf::ComponentRegistry::Register<Group>("Group");
    kf::ComponentRegistry::Register<GroupScore>("GroupScore");
    kf::ComponentRegistry::Register<WordRange>("WordRange");
    kf::ComponentRegistry::Register<Search>("Search");

    // Play field
    kf::ComponentRegistry::Register<WordAPI>("WordAPI");
    // SettingsController reads the current AI to choose between the challenge and study badges,
    // and shows the study badge when there is none.
    kf::ComponentRegistry::Register<AI>("AI");
    kf::ComponentRegistry::Register<Spawner>("Spawner");
    kf::ComponentRegistry::Register<SpawnerTimer>("SpawnerTimer");
    kf::ComponentRegistry::Register<BlockPanel>("BlockPanel");
    kf::ComponentRegistry::Register<SwipeManager>("SwipeManager");
    kf::ComponentRegistry::Register<Block>("Block");
    kf::ComponentRegistry::Register<IceBlock>("IceBlock");
    // This type and WindBlock are declared under ingame/, while Block and IceBlock come from
    // playfield/. The registered names carry no folder, so moving a header changes the include but
    // not the screen files.
    kf::ComponentRegistry::Register<LightningBlock>("LightningBlock");
    kf::ComponentRegistry::Register<WindBlock>("WindBlock");
    kf::ComponentRegistry::Register<BlockAnimations>("BlockAnimations");
    kf::ComponentRegistry::Register<BlockController>("BlockController");
    kf::ComponentRegistry::Register<KeyboardPlay>("KeyboardPlay");
    kf::ComponentRegistry::Register<CameraShake>("CameraShake");

    // Tutorial: the script and its variants of the play field
    kf::ComponentRegistry::Register<Tutorial>("Tutorial");
    // The tutorial types have names of their own beside AI, Block, BlockController,
    // BlockAnimations, WordSpawner and Word. A screen file can thus choose the variant or the
    // plain type by name alone, and neither replaces the other in the registry.
    kf::ComponentRegistry::Register<AITutorial>("AITutorial");
    kf::ComponentRegistry::Register<TutorialBlock>("TutorialBlock");
    kf::ComponentRegistry::Register<BlockControllerTutorial>("BlockControllerTutorial");
    kf::ComponentRegistry::Register<BlockAnimationsTutorial>("BlockAnimationsTutorial");
    kf::ComponentRegistry::Register<WordSpawnerTutorial>("WordSpawnerTutorial");
    kf::ComponentRegistry::Register<TutorialWord>("TutorialWord");
}
