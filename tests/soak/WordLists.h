/*
 * Builds the JSON text that a test hands to the start_game op as its word list. SampleWords cuts a
 * list from the front of a fixed table, and WordsBody wraps such a list in an object with an
 * "auth" part and a "data" array. Neither keeps state between calls, so the same count gives the
 * same words and ids.
 */
#pragma once
// Real word lists for games started in tests, with small kana and the long-vowel mark, as the
// server sends them (envelope and all).

#include <string>
#include <vector>

#include "net/WordDetail.h"
#include "platform/core/Value.h"

namespace kf::test {

inline std::vector<WordDetail> SampleWords(std::size_t count) {
    struct Entry {
        const char* meaning;
        const char* kana;
        const char* kanji;
    };
    // Order matters because short lists come from the front. The first 18 entries each hold a
    // small kana or the long-vowel mark, so even a list of 6 covers them.
    static const Entry ENTRIES[] = {
        {"stamp", "きって", "切手"},
        {"photograph", "しゃしん", "写真"},
        {"coffee", "コーヒー", "珈琲"},
        {"ramen", "ラーメン", "拉麺"},
        {"school", "がっこう", "学校"},
        {"today", "きょう", "今日"},
        {"a little", "ちょっと", "一寸"},
        {"travel", "りょこう", "旅行"},
        {"lesson", "じゅぎょう", "授業"},
        {"train", "でんしゃ", "電車"},
        {"doctor", "いしゃ", "医者"},
        {"cake", "ケーキ", "ケーキ"},
        {"notebook", "ノート", "ノート"},
        {"juice", "ジュース", "ジュース"},
        {"party", "パーティー", "パーティー"},
        {"hospital", "びょういん", "病院"},
        {"homework", "しゅくだい", "宿題"},
        {"tea", "おちゃ", "お茶"},
        {"cat", "ねこ", "猫"},
        {"dog", "いぬ", "犬"},
        {"mountain", "やま", "山"},
        {"river", "かわ", "川"},
        {"water", "みず", "水"},
        {"book", "ほん", "本"},
        {"car", "くるま", "車"},
        {"friend", "ともだち", "友達"},
        {"teacher", "せんせい", "先生"},
        {"student", "がくせい", "学生"},
        {"airplane", "ひこうき", "飛行機"},
        {"bicycle", "じてんしゃ", "自転車"},
        {"ticket", "きっぷ", "切符"},
        {"magazine", "ざっし", "雑誌"},
        {"taxi", "タクシー", "タクシー"},
        {"e-mail", "メール", "メール"},
        {"shirt", "シャツ", "シャツ"},
        {"news", "ニュース", "ニュース"},
        {"music", "おんがく", "音楽"},
        {"film", "えいが", "映画"},
        {"company", "かいしゃ", "会社"},
        {"chocolate", "チョコレート", "チョコレート"},
    };
    std::vector<WordDetail> out;
    // A count above the table's 40 entries gives all 40, and 0 gives an empty list.
    for (std::size_t i = 0; i < count && i < std::size(ENTRIES); ++i) {
        WordDetail d;
        // Ids follow table position: "stamp" is 101 and "chocolate" 140.
        d.id = static_cast<int>(i) + 101;
        d.meaning = ENTRIES[i].meaning;
        d.kana = ENTRIES[i].kana;
        d.kanji = ENTRIES[i].kanji;
        out.push_back(d);
    }
    return out;
}

// Passing false changes only auth.success; the status stays 200 and the words are still written.
inline std::string WordsBody(const std::vector<WordDetail>& words, bool success = true) {
    Value auth = Value::MakeObject();
    auth.Set("success", success);
    auth.Set("error", "");
    auth.Set("auth_token", "");
    auth.Set("status", 200);
    Value data = Value::MakeArray();
    for (const WordDetail& w : words) {
        Value item = Value::MakeObject();
        item.Set("id", w.id);
        item.Set("meaning", w.meaning);
        item.Set("kana", w.kana);
        item.Set("kanji", w.kanji);
        // Written as false whatever w.inPlay holds.
        item.Set("inPlay", false);
        data.Push(item);
    }
    Value body = Value::MakeObject();
    body.Set("auth", auth);
    body.Set("data", data);
    return body.Dump();
}

}  // namespace kf::test
