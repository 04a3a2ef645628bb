#pragma once
// A small game screen for play-field tests and benchmarks: the field, its floor and panel, the
// labels, a word bank and the play-field templates, and word lists to start games with.

#include <string>
#include <vector>

namespace playfield_test {

inline constexpr const char* GAME_SCREEN = R"({
  "templates": {
    "AI": {"components": [{"type": "AI"}]},
    "Block Spawner": {"components": [
      {"type": "Spawner", "blockTemplate": "Block", "laneTemplate": "Lane",
       "iceBlockTemplate": "IceBlock", "lightningBlockTemplate": "LightningBlock",
       "windBlockTemplate": "WindBlock"},
      {"type": "BlockAnimations"}, {"type": "BlockController"}]},
    "Bank": {"components": [{"type": "WordSpawner", "wordTemplate": "WordItem"}]},
    "WordItem": {"tag": "Word", "size": [2.2, 0.38],
      "components": [{"type": "Word"}, {"type": "Image"}],
      "children": [{"name": "Meaning", "components": [{"type": "Label"}]}]},
    "Lane": {"tag": "SpawnerLane"},
    "Block": {"tag": "Block", "size": [1, 1], "components": [
      {"type": "Block", "collapseTemplate": "blockCollapse", "iceCollapseTemplate": "iceCollapse",
       "windCollapseTemplate": "windCollapse", "lightningCollapseTemplate": "lightningCollapse"},
      {"type": "Image"}, {"type": "Collider", "size": [0.9, 1.0]}, {"type": "AudioPlayer", "role": "oneshot"}],
      "children": [{"name": "Kana", "components": [{"type": "Label"}]}]},
    "IceBlock": {"tag": "Block", "size": [1, 1], "components": [
      {"type": "IceBlock", "elemental": true, "iceCollapseTemplate": "iceCollapse"},
      {"type": "Image"}, {"type": "Collider", "size": [0.9, 1.0]}]},
    "LightningBlock": {"tag": "Block", "size": [1, 1], "components": [
      {"type": "LightningBlock", "elemental": true}, {"type": "Image"}, {"type": "Collider", "size": [0.9, 1.0]}]},
    "WindBlock": {"tag": "Block", "size": [1, 1], "components": [
      {"type": "WindBlock", "elemental": true}, {"type": "Image"}, {"type": "Collider", "size": [0.9, 1.0]}]},
    "blockCollapse": {"tag": "defaultCollapse"},
    "iceCollapse": {},
    "windCollapse": {},
    "lightningCollapse": {}
  },
  "objects": [
    {"name": "Sound", "components": [{"type": "SFXManager"}, {"type": "AudioPlayer", "role": "effects"}]},
    {"name": "Main Camera", "position": [4.5, 4.5, -10],
     "components": [{"type": "Camera", "halfHeight": 4.75}, {"type": "CameraShake"}]},
    {"name": "Floor", "position": [4.5, 0], "components": [{"type": "Collider", "size": [10, 1], "trigger": false}]},
    {"name": "Blocks"},
    {"name": "Word Bank"},
    {"name": "Block Panel", "components": [{"type": "BlockPanel"}, {"type": "SwipeManager"}]},
    {"name": "ScoreValue", "components": [{"type": "Label"}]},
    {"name": "TimeValue", "components": [{"type": "Label"}]},
    {"name": "LevelValue", "components": [{"type": "Label"}]},
    {"name": "Chart"},
    {"name": "multiplierAnimation", "components": [{"type": "Animator", "states": [
      {"name": "2xMultiplier", "kind": "pulse"}, {"name": "3xMultiplier", "kind": "pulse"}]}]},
    {"name": "StudyPopUp"},
    {"name": "Timer Bar", "size": [0, 20], "components": [{"type": "SpawnerTimer"}]},
    {"name": "ModeSelect"},
    {"name": "Game", "components": [{"type": "WordAPI", "aiTemplate": "AI", "wordBankTemplate": "Bank",
      "blockSpawnerTemplate": "Block Spawner"}]}
  ]
})";

struct TestWord {
    std::string kana;
    std::string meaning;
};

// A words answer as the server sends it.
inline std::string WordsBody(const std::vector<TestWord>& words) {
    std::string body = R"({"auth": {"success": true}, "data": [)";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) body += ",";
        body += R"({"id": )" + std::to_string(i + 1) + R"(, "meaning": ")" + words[i].meaning +
                R"(", "kana": ")" + words[i].kana + R"(", "kanji": "K)" + std::to_string(i + 1) + R"("})";
    }
    return body + "]}";
}

// Ten two-unit words: the first row of a game carries exactly the units of one batch of four.
inline std::vector<TestWord> TenWords() {
    return {{"ねこ", "cat"},  {"いぬ", "dog"},  {"とり", "bird"},    {"さる", "monkey"}, {"うま", "horse"},
            {"くま", "bear"}, {"しか", "deer"}, {"たこ", "octopus"}, {"かに", "crab"},   {"ぶた", "pig"}};
}

}  // namespace playfield_test
