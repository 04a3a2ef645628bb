// Game state kept per engine: each engine sees its own value whichever engine ran last, a new
// engine starts from what was set while none ran, and values go with their engine.

#include "platform/core/EngineLocal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestScreens.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"

namespace kf {
namespace {

EngineLocal<std::vector<std::string>> guess;
EngineLocal<int> count{-1};

// A component that writes the engine's value during its frame, as game code does.
class Writer : public Component {
  public:
    std::string unit;
    void Update() override {
        guess.push_back(unit);
        ++count;
    }
};

TEST(EngineLocal, EachEngineSeesItsOwnValueAndStartsFromTheNoEngineOne) {
    guess = {"set up"};
    auto a = std::make_unique<Engine>();
    EXPECT_EQ(guess.Value(), std::vector<std::string>{"set up"}) << "a starts from the set-up value";
    EXPECT_EQ(count, -1);
    a->CreateObject("W").AddComponent<Writer>().unit = "a";
    auto b = std::make_unique<Engine>();  // now current
    b->CreateObject("W").AddComponent<Writer>().unit = "b";
    guess.clear();  // b's, between frames

    for (int i = 0; i < 3; ++i) {
        a->Step(test::FRAME);
        b->Step(test::FRAME);
    }
    EXPECT_EQ(guess.Value(), (std::vector<std::string>{"b", "b", "b"})) << "b is current between frames";
    EXPECT_EQ(count, 2);
    {
        Engine::Running running(*a);
        EXPECT_EQ(guess.Value(), (std::vector<std::string>{"set up", "a", "a", "a"}));
        EXPECT_EQ(count, 2);
        count += 10;
    }
    EXPECT_EQ(count, 2) << "a's change stays with a";

    // Out of order: b goes first, and a's values come back with it.
    b.reset();
    EXPECT_EQ(guess.Value(), (std::vector<std::string>{"set up", "a", "a", "a"}));
    EXPECT_EQ(count, 12);
    a.reset();
    EXPECT_EQ(guess.Value(), std::vector<std::string>{"set up"}) << "no engine: the set-up value again";
    EXPECT_EQ(count, -1);
    auto c = std::make_unique<Engine>();
    EXPECT_EQ(count, -1) << "a new engine does not inherit a gone one's values";
}

TEST(EngineLocal, EachEngineDrawsFromItsOwnRandomSource) {
    auto draws = [](int n) {
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(Random::Range(0, 1000000));
        return out;
    };
    Random::Seed(99);
    std::vector<int> alone;
    {
        Engine single;
        alone = draws(6);
    }
    Random::Seed(99);
    auto a = std::make_unique<Engine>();
    auto b = std::make_unique<Engine>();
    std::vector<int> fromA, fromB;
    for (int i = 0; i < 3; ++i) {
        {
            Engine::Running running(*a);
            auto d = draws(2);
            fromA.insert(fromA.end(), d.begin(), d.end());
        }
        auto d = draws(2);  // b's, between frames
        fromB.insert(fromB.end(), d.begin(), d.end());
    }
    EXPECT_EQ(fromA, alone) << "b's draws do not move a's source";
    EXPECT_EQ(fromB, alone);
}

}  // namespace
}  // namespace kf
