#pragma once
// One group of a subdeck's group list.

struct GroupDetail {
    int id = 0;
    int score = 0;       // the player's best score in this group so far
    int word_count = 0;  // added up by the group screen to show each group's word range

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("score", score);
        v("word_count", word_count);
    }
};
