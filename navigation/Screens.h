#pragma once
// The names the game's screens are loaded by.

namespace Screens {
inline constexpr const char* PRELOAD = "0-Preload";
inline constexpr const char* TITLE = "1-Title";
inline constexpr const char* LOGIN = "2a-Login";
inline constexpr const char* CREATE_ACCOUNT = "2b-Create Account";
inline constexpr const char* MAIN_MENU = "3-Main Menu";
inline constexpr const char* PROFILE = "3a-Profile";
inline constexpr const char* TUTORIAL = "3b-Tutorial";
inline constexpr const char* LIBRARY = "4-Library";
inline constexpr const char* DECK = "4a-Deck";
// Where the catalogue starts: the search box "SearchQuery" and the category toggles.
inline constexpr const char* CATALOGUE = "5-Catalogue";
inline constexpr const char* SHOP_RESULTS = "5c-Shop Results";
inline constexpr const char* SEARCH_RESULTS = "5c-Search Results";
inline constexpr const char* SHOP_DECK = "5d-Shop Deck";
inline constexpr const char* GAME = "6-Game";
}  // namespace Screens
