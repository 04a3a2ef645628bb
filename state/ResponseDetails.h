#pragma once
// What travels from one screen to the next within a run: raw list bodies fetched just before a
// screen change, the deck, subdeck and group the player picked, the catalogue queries, profile
// counts and the flags that pick the next game's words. The values are process-wide; the one
// persistent ResponseDetails object also shows or removes the one-time tips after each load.

#include <optional>
#include <string>

#include "platform/core/Component.h"

class ResponseDetails : public kf::Component {
  public:
    static inline std::string decksJSON;
    static inline std::string subdecksJSON;
    static inline std::string groupsJSON;
    // Absent until the first search of the run; cleared again by a category browse. An empty
    // text is still a search.
    static inline std::optional<std::string> searchQuery;
    static inline std::string categoryQuery;
    static inline std::string selectedDeckName;
    static inline std::string selectedDeckAuthor;
    static inline std::string selectedDeckUrl;
    static inline int selectedDeckID = 0;
    static inline int selectedSubdeckID = 0;
    static inline int selectedGroupID = 0;
    static inline int decks = 0;
    static inline int words = 0;
    // Days played in a row, as the last profile answer said; -1 when it said nothing.
    static inline int streak = -1;
    static inline int groupScore = 0;
    static inline bool groupSelected = false;
    static inline bool randomPlay = false;

    void Created() override;
    void Describe(kf::JsonWriter& out) const override;

    // The first object of its kind stays for the run; later copies remove themselves at once.
    void SetUpSingleton();
    // Run after every screen load: the main menu's and the library's tips show on first arrival.
    void HandleTips(const std::string& screen);
};
