// The browser build's checks, run under Node.js by scripts/web.sh: what the engine core relies on
// from a C++ library that differs from the desktop's (coroutines, exceptions, number text, the
// file system), and every shipped screen loaded with the game's components in a headless engine. A
// self-contained runner printing GoogleTest's layout, since GoogleTest is not built for the browser.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "common/Utf8.h"
#include "platform/core/Collator.h"
#include "platform/core/Engine.h"
#include "platform/core/Http.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/core/Routine.h"
#include "platform/core/Value.h"
#include "platform/headless/HeadlessAudio.h"

namespace {

// One registered check. It returns nothing: a failure is known only through currentFailed, which
// Expect sets while run is executing.
struct Check {
    const char* suite;
    const char* name;
    std::function<void()> run;
};

int failures = 0;
// Cleared by main before each check, so several failed expectations in one check still count as a
// single failed check.
bool currentFailed = false;

// Reports and returns rather than throwing, so a check goes on after a failed expectation. A check
// must therefore guard whatever depends on an earlier one, as `if (read)` does before the Dump
// comparison.
void Expect(bool ok, const std::string& what, const char* file, int line) {
    if (ok) return;
    std::printf("%s:%d: Failure\n%s\n", file, line, what.c_str());
    currentFailed = true;
}

#define EXPECT_TRUE(cond) Expect((cond), "Expected true: " #cond, __FILE__, __LINE__)
// Each argument is evaluated once and bound by reference, which also keeps a temporary alive for
// the comparison. The do/while makes the macro one statement, so it can follow an unbraced `if`.
// An argument with commas inside braces needs its own parentheses, or the preprocessor splits it.
#define EXPECT_EQ(a, b)                                                                              \
    do {                                                                                             \
        const auto& valueA = (a);                                                                    \
        const auto& valueB = (b);                                                                    \
        Expect(valueA == valueB, std::string("Expected equality of ") + #a + " and " + #b, __FILE__, \
               __LINE__);                                                                            \
    } while (0)

// The list is built on the first call and is the same one afterwards, so AddChecks fills what main
// runs, in the order added.
std::vector<Check>& Checks() {
    static std::vector<Check> checks;
    return checks;
}

// Hosts the routines under check and records what they did, so the order of events can be compared
// as a whole.
struct Owner : kf::Component {
    std::vector<std::string> events;
};

kf::Routine<int> Answer(Owner* owner) {
    owner->events.push_back("child");
    co_await kf::NextFrame();
    co_return 42;
}

// At 60 steps a second the wait ends around step 90, and the child then needs one more frame
// before its 42 comes back through co_await.
kf::Routine<> WaitThenAsk(Owner* owner) {
    co_await kf::Wait(1.5);
    owner->events.push_back("waited");
    const int answer = co_await Answer(owner);
    owner->events.push_back("answer " + std::to_string(answer));
}

// Suspends once before throwing, so the fault arises when the engine resumes the routine and not
// inside the call that made it.
kf::Routine<> Fails() {
    co_await kf::NextFrame();
    throw std::runtime_error("routine fault");
}

// The child's exception must come out of the co_await expression here for the handler to see it.
kf::Routine<> CatchesChild(Owner* owner) {
    try {
        co_await Fails();
    } catch (const std::runtime_error& e) {
        owner->events.push_back(std::string("caught ") + e.what());
    }
}

void StepFrames(kf::Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i)
        engine.Step(kf::Clock::TICKS_PER_SECOND / 60);
}

void AddChecks() {
    Checks().push_back({"Common", "Utf8CodesAndReplacesBadBytes", [] {
                            std::string text;
                            // The first three codes take three bytes each and the last takes four,
                            // so the text is 13 bytes long but only 4 characters.
                            for (std::uint32_t cp : {0x304Bu, 0x30CAu, 0x6F22u, 0x1F600u})
                                kf::Utf8::Append(cp, text);
                            EXPECT_EQ(text, std::string("かナ漢😀"));
                            EXPECT_EQ(kf::Utf8::Characters(text).size(), 4u);
                            // E3 81 begins a three-byte sequence that never ends. Each of the two
                            // stray bytes becomes its own EF BF BD, the replacement character,
                            // instead of the pair sharing one.
                            EXPECT_EQ(kf::Utf8::Sanitize(std::string("a\xE3\x81", 3)),
                                      std::string("a\xEF\xBF\xBD\xEF\xBF\xBD"));
                            // C0 AF is an overlong two-byte spelling of '/', which UTF-8 forbids
                            // although its bits decode to 0x2F.
                            EXPECT_TRUE(!kf::Utf8::IsValid("\xC0\xAF"));
                        }});
    Checks().push_back({"Core", "UrlEscapeKeepsOnlyTheUnreservedSet", [] {
                            EXPECT_EQ(kf::UrlEscape("a&b=c #~-._"), std::string("a%26b%3Dc%20%23~-._"));
                            EXPECT_EQ(kf::UrlEscape("かな"), std::string("%E3%81%8B%E3%81%AA"));
                            // The length is passed explicitly because the text starts with a zero
                            // byte, where a plain C string would already end.
                            EXPECT_EQ(kf::UrlEscape(std::string("\0\x7f\xff", 3)), std::string("%00%7F%FF"));
                        }});
    Checks().push_back({"Core", "NumbersReadAndWriteAsOnTheDesktop", [] {
                            // The desktop writes these same texts (tests/platform/NumberTextTest.cpp
                            // checks the portable way against its library).
                            const char* text =
                                "[0.1,1.5,1e+300,5e-324,-0.000123,123456789.125,0.30000000000000004,"
                                "2.5e-05,1e+16,7]";
                            std::optional<kf::Value> read = kf::Value::Parse(text);
                            EXPECT_TRUE(read.has_value());
                            // Compares spelling as well as value: a writer that turned 1e+16 into
                            // 10000000000000000 would fail here.
                            if (read) EXPECT_EQ(read->Dump(), std::string(text));
                            // Too large for a double, whose limit is about 1.8e308, so the whole
                            // text is refused. The too small 1e-400 below is accepted instead and
                            // becomes zero.
                            EXPECT_TRUE(!kf::Value::Parse("[1e400]").has_value());
                            std::optional<kf::Value> tiny = kf::Value::Parse("[1e-400]");
                            EXPECT_TRUE(tiny && tiny->Dump() == "[0.0]");
                            char buf[32];
                            double back = 0;
                            for (double d : {0.1, 1.0 / 3.0, 6.02214076e23, -2.2250738585072014e-308}) {
                                // w.ptr marks the end of the written text, so the reader gets
                                // exactly those characters and not the rest of the buffer.
                                const kf::NumberTextResult w =
                                    kf::WriteShortestScientific(buf, buf + sizeof buf, d);
                                kf::ReadDouble(buf, w.ptr, back);
                                // Exact equality is intended: the shortest text must still read
                                // back as the identical double.
                                EXPECT_EQ(back, d);
                            }
                        }});
    Checks().push_back(
        {"Core", "RoutinesWaitGameTimeReturnValuesAndCarryFaults", [] {
             kf::Engine engine;
             auto& owner = engine.CreateObject("O").AddComponent<Owner>();
             owner.StartRoutine(WaitThenAsk(&owner));
             owner.StartRoutine(CatchesChild(&owner));
             // 89 frames are about 1.483 s, just short of the 1.5 s wait, so only the routine that
             // fails after one frame has left an event.
             StepFrames(engine, 89);
             EXPECT_EQ(owner.events, std::vector<std::string>{"caught routine fault"});
             // Three more frames reach about 1.533 s, which covers the end of the wait and the
             // extra frame the child takes.
             StepFrames(engine, 3);
             EXPECT_EQ(owner.events,
                       (std::vector<std::string>{"caught routine fault", "waited", "child", "answer 42"}));
         }});
    Checks().push_back({"Core", "TextIsOrderedByCodesUntilAFrontEndGivesACollator", [] {
                            kf::Engine engine;
                            // 'B' is 66 and 'a' is 97, so code order puts Banana first where a
                            // dictionary would put apple first.
                            EXPECT_TRUE(engine.GetCollator().Less("Banana", "apple"));
                            EXPECT_TRUE(engine.GetCollator().Compare("a", "a") == 0);
                        }});
    Checks().push_back(
        {"Core", "ABrokenScreenFileIsRefusedAndTheOldOneStays", [] {
             const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kanafall-web";
             // A folder left by an earlier run does no harm: an existing directory is accepted and
             // mode "w" empties the old files.
             std::filesystem::create_directories(dir);
             std::FILE* good = std::fopen((dir / "Good.json").c_str(), "w");
             std::fputs(R"({"objects":[{"name":"Title"}]})", good);
             std::fclose(good);
             std::FILE* bad = std::fopen((dir / "Bad.json").c_str(), "w");
             std::fputs(R"({"objects":[{"name":"X","components":[{"type":"NoSuchThing"}]}]})", bad);
             std::fclose(bad);
             kf::Engine engine({dir, {}});
             EXPECT_TRUE(engine.LoadScreen("Good"));
             EXPECT_TRUE(engine.Find("Title") != nullptr);
             // No component type has the name in this file, so the load must fail and leave the
             // screen loaded before it in place.
             EXPECT_TRUE(!engine.LoadScreen("Bad"));
             EXPECT_EQ(engine.ScreenName(), std::string("Good"));
             // Taking the errors also empties the log; left there, they would count against the
             // first screen of the next check.
             EXPECT_TRUE(!kf::Log::TakeErrors().empty());
             std::filesystem::remove_all(dir);
         }});
    Checks().push_back({"Game", "EveryShippedScreenLoadsAndRunsInAHeadlessEngine", [] {
                            // Must come before the loads, since screen files name their component
                            // types as text.
                            RegisterGameComponents();
                            std::vector<std::string> names;
                            for (const auto& entry :
                                 std::filesystem::directory_iterator(KANAFALL_SOURCE_SCREENS_DIR))
                                if (entry.path().extension() == ".json")
                                    names.push_back(entry.path().stem().string());
                            // Guards against a wrong or nearly empty folder, with which the loop
                            // below would pass without checking much.
                            EXPECT_TRUE(names.size() > 5);
                            for (const std::string& name : names) {
                                // A new engine for each screen keeps objects and settings of one
                                // from reaching the next, so the unspecified directory order does
                                // not matter.
                                kf::Engine engine({KANAFALL_SOURCE_SCREENS_DIR, {}});
                                engine.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
                                const bool loaded = engine.LoadScreen(name);
                                Expect(loaded, "screen " + name + " did not load", __FILE__, __LINE__);
                                StepFrames(engine, 3);
                                // Taken after a failed load too, so that one screen's errors are
                                // not reported under the next screen's name.
                                const std::vector<std::string> errors = kf::Log::TakeErrors();
                                Expect(errors.empty(), name + ": " + (errors.empty() ? "" : errors.front()),
                                       __FILE__, __LINE__);
                            }
                        }});
}

}  // namespace

int main() {
    kf::Log::SetEcho(false);
    AddChecks();
    std::printf("[==========] Running %zu tests.\n", Checks().size());
    std::vector<std::string> failed;
    for (const Check& check : Checks()) {
        const std::string name = std::string(check.suite) + "." + check.name;
        std::printf("[ RUN      ] %s\n", name.c_str());
        currentFailed = false;
        try {
            check.run();
        } catch (const std::exception& e) {
            // An escaping exception fails only the check that threw it; the loop then carries on
            // with the next.
            Expect(false, std::string("Uncaught exception: ") + e.what(), __FILE__, __LINE__);
        }
        std::printf("%s %s\n", currentFailed ? "[  FAILED  ]" : "[       OK ]", name.c_str());
        if (currentFailed) failed.push_back(name);
    }
    std::printf("[==========] %zu tests ran.\n[  PASSED  ] %zu tests.\n", Checks().size(),
                Checks().size() - failed.size());
    for (const std::string& name : failed)
        std::printf("[  FAILED  ] %s\n", name.c_str());
    failures = static_cast<int>(failed.size());
    // The exit code is what a calling script can test: 0 when no check failed, otherwise 1.
    return failures == 0 ? 0 : 1;
}
