#pragma once
// What travels from one screen to the next within a run: raw list bodies fetched just before a
// screen change, the deck, subdeck and group the player picked, the catalogue queries, profile
// counts and the flags that pick the next game's words. The values belong to the running engine; the one
// persistent ResponseDetails object also shows or removes the one-time tips after each load.

#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/EngineLocal.h"

class ResponseDetails : public kf::Component {
  public:
    static inline kf::EngineLocal<std::string> decksJSON;
    static inline kf::EngineLocal<std::string> subdecksJSON;
    static inline kf::EngineLocal<std::string> groupsJSON;
    // Absent until the first search of the run; cleared again by a category browse. An empty
    // text is still a search.
    static inline kf::EngineLocal<std::optional<std::string>> searchQuery;
    static inline kf::EngineLocal<std::string> categoryQuery;
    static inline kf::EngineLocal<std::string> selectedDeckName;
    static inline kf::EngineLocal<std::string> selectedDeckAuthor;
    static inline kf::EngineLocal<std::string> selectedDeckUrl;
    static inline kf::EngineLocal<int> selectedDeckID{0};
    static inline kf::EngineLocal<int> selectedSubdeckID{0};
    static inline kf::EngineLocal<int> selectedGroupID{0};
    static inline kf::EngineLocal<int> decks{0};
    static inline kf::EngineLocal<int> words{0};
    // Days played in a row, as the last profile answer said; -1 when it said nothing.
    static inline kf::EngineLocal<int> streak{-1};
    static inline kf::EngineLocal<int> groupScore{0};
    static inline kf::EngineLocal<bool> groupSelected{false};
    static inline kf::EngineLocal<bool> randomPlay{false};
    // The screen the game screen was opened from, where its mode choice goes back to; empty
    // when it was opened some other way (the main menu then).
    static inline kf::EngineLocal<std::string> gameCameFrom;
    // The start-up check found no server while a login was kept from an earlier run: the menus
    // offer the kept word lists. The first request the server answers ends it.
    static inline kf::EngineLocal<bool> offline{false};

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    // The first object of its kind stays for the run; later copies remove themselves at once.
    void SetUpSingleton();
    // Run after every screen load: the main menu's and the library's tips show on first arrival.
    void HandleTips(const std::string& screen);
};
