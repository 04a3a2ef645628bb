/*
 * Sends JSON request lines to a Driver and checks both the JSON answer and what the request did to
 * the engine. All tests but the last build an Engine over the fixture's folder of screens, then a
 * host, then a Driver over the two. Answers are read member by member through Ask(), or compared
 * as raw text from Answer() where order and number format count. Some tests also change the engine
 * directly between requests, so their later checks depend on the earlier steps. The last test runs
 * the built program through a pipe and reads its stdout.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../platform/TestScreens.h"
#include "platform/core/AudioPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/PrefsStore.h"
#include "platform/core/Random.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Label.h"
#include "platform/driver/Driver.h"
#include "platform/driver/DriverOps.h"
#include "platform/headless/HeadlessAudio.h"

namespace kf {
namespace {

class DriverTest : public ::testing::Test {
  protected:
    // The log is shared by the whole process, so errors left by an earlier test are taken out
    // here, and TearDown() turns the echo back on.
    void SetUp() override {
        Log::SetEcho(false);
        Log::TakeErrors();
        // The places matter to the tap checks. Sheet spans x 660 to 1260 and y 340 to 740 on a
        // canvas with a higher sort order, so once active it covers Play (860 to 1060, 490 to 590)
        // but not Off. Volume and Email have no size, which keeps them out of the draw list.
        screens.Write("Menu", R"({"objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Play", "tag": "Btn", "position": [960, 540], "size": [200, 100],
             "components": [{"type": "Button"}, {"type": "Label", "text": "Play"}]},
            {"name": "Off", "tag": "Btn", "position": [100, 100], "size": [200, 100],
             "components": [{"type": "Button", "interactable": false}, {"type": "Label", "text": "Off"}]},
            {"name": "Volume", "components": [{"type": "Slider", "value": 0.5}]},
            {"name": "Email", "components": [{"type": "TextInput"}]}
          ]},
          {"name": "Player", "components": [{"type": "AudioPlayer", "role": "effects"}]},
          {"name": "Popups", "components": [{"type": "Canvas", "sortOrder": 10}], "children": [
            {"name": "Sheet", "active": false, "position": [960, 540], "size": [600, 400],
             "components": [{"type": "Image"}]}]}
        ]})");
    }
    void TearDown() override { Log::SetEcho(true); }

    // An answer that is not JSON is recorded as a failure with its request line, and the caller
    // gets an empty Value.
    Value Ask(Driver& driver, const std::string& line) {
        auto v = Value::Parse(driver.Answer(line));
        EXPECT_TRUE(v) << line;
        return v ? *v : Value();
    }

    test::TempScreens screens;
};

// One long session: the click count, the sheet and the slider's value carry over from step to
// step, so the order of the requests is part of the test.
TEST_F(DriverTest, AnswersAScriptedSession) {
    Engine engine({screens.Dir(), {}});
    auto audio = std::make_unique<HeadlessAudio>();
    // Taken before the move, after which the engine owns the backend. The pointer is good only
    // while the engine keeps that backend; the driver, declared later, is destroyed first.
    HeadlessAudio* recorder = audio.get();
    engine.SetAudioBackend(std::move(audio));
    DriverHost host;
    Driver driver(engine, recorder, host);

    EXPECT_TRUE(Ask(driver, R"({"op":"load","screen":"Menu"})").Find("ok")->AsBool());
    EXPECT_EQ(Ask(driver, R"({"op":"screen"})").Find("screen")->AsString(), "Menu");
    // Half a second is 30 frames at 60 frames a second.
    EXPECT_EQ(Ask(driver, R"({"op":"step","seconds":0.5})").Find("frames")->AsInt(), 30);

    int clicks = 0;
    // Counts the clicks that really reach the button, which an "ok" in the answer alone would not
    // prove.
    engine.Find("Canvas/Play")->GetComponent<Button>()->AddListener([&] { ++clicks; });
    EXPECT_TRUE(Ask(driver, R"({"op":"tap","tag":"Btn","text":"Play"})").Find("ok")->AsBool());
    EXPECT_EQ(clicks, 1);
    // A real press and release over the button, through the input queue.
    EXPECT_EQ(Ask(driver, R"({"op":"tap_at","x":960,"y":540,"space":"screen"})").Find("frames")->AsInt(), 1);
    EXPECT_EQ(clicks, 2);
    // Off is not interactable, yet the tap answers ok: a script can't take ok as proof that a
    // button acted.
    EXPECT_TRUE(Ask(driver, R"({"op":"tap","name":"Canvas/Off"})").Find("ok")->AsBool());
    // A sheet over the button takes a tap by name as it takes a real one, unless it is forced.
    engine.Find("Popups/Sheet", true)->SetActive(true);
    Value covered = Ask(driver, R"({"op":"tap","name":"Canvas/Play"})");
    EXPECT_FALSE(covered.Find("ok")->AsBool(true));
    EXPECT_EQ(covered.Find("error")->AsString(), "covered by Sheet");
    // Finding the button by tag and text is no way round the sheet; the count stays at 2.
    EXPECT_FALSE(Ask(driver, R"({"op":"tap","tag":"Btn","text":"Play"})").Find("ok")->AsBool(true));
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(Ask(driver, R"({"op":"tap","name":"Canvas/Play","force":true})").Find("ok")->AsBool());
    EXPECT_EQ(clicks, 3);
    // The number 1 does not pass for true: with the sheet still up, this tap is refused.
    EXPECT_FALSE(Ask(driver, R"({"op":"tap","name":"Canvas/Play","force":1})").Find("ok")->AsBool(true));
    // The sheet is active now, so it is found without the second argument that the lookup of the
    // inactive one passed.
    engine.Find("Popups/Sheet")->SetActive(false);
    EXPECT_FALSE(Ask(driver, R"({"op":"tap","name":"Nowhere"})").Find("ok")->AsBool());

    EXPECT_TRUE(Ask(driver, R"({"op":"set","name":"Canvas/Volume","value":0.25})").Find("ok")->AsBool());
    EXPECT_TRUE(Ask(driver, R"({"op":"type","name":"Canvas/Email","text":"a@b.c"})").Find("ok")->AsBool());
    Value inspected = Ask(driver, R"({"op":"inspect","tag":"Btn"})");
    // A reference into `inspected`, which is why the answer is held in a named variable: a
    // temporary would be gone after this statement.
    const Value& objects = *inspected.Find("objects");
    ASSERT_EQ(objects.Size(), 2u);
    EXPECT_EQ(objects[0].Find("text")->AsString(), "Play");
    EXPECT_EQ(objects[1].Find("interactable")->AsBool(true), false);
    // Reads back what the set request stored in place of the screen's 0.5. A quarter is exact in
    // binary, so plain equality holds.
    EXPECT_EQ(Ask(driver, R"({"op":"inspect","name":"Canvas/Volume"})")
                  .Find("objects")
                  ->
                  operator[](0)
                  .Find("value")
                  ->AsNumber(),
              0.25);

    // Played on the component itself, not by request: the audio answer has to report sounds the
    // game makes, here through the recording backend given to the driver.
    engine.Find("Player")->GetComponent<AudioPlayer>()->PlayOneShot("Correct1", 0.5f);
    Value audioAnswer = Ask(driver, R"({"op":"audio"})");
    ASSERT_EQ(audioAnswer.Find("played")->Size(), 1u);
    EXPECT_EQ((*audioAnswer.Find("played"))[0].Find("clip")->AsString(), "Correct1");
    EXPECT_EQ((*audioAnswer.Find("played"))[0].Find("volume")->AsNumber(), 0.5);

    engine.Prefs().SetInt("library_tip", 1);
    EXPECT_EQ(Ask(driver, R"({"op":"prefs"})").Find("prefs")->Find("library_tip")->AsInt(), 1);
    Log::Error("something broke");
    // The one line is the error just logged; the requests refused earlier in the session add none
    // to this answer.
    EXPECT_EQ(Ask(driver, R"({"op":"log"})").Find("lines")->Size(), 1u);

    // In order: no JSON, JSON that is no object, an unknown op, a step without a length, an
    // unknown direction, and a screenshot asked of the plain DriverHost. Each must come back as an
    // answer with an error text, leaving the session able to go on.
    for (const char* bad :
         {"not json", "[1]", R"({"op":"fly"})", R"({"op":"step"})", R"({"op":"swipe","dir":"north"})",
          R"({"op":"screenshot","path":"/tmp/x.png"})"}) {
        Value answer = Ask(driver, bad);
        EXPECT_FALSE(answer.Find("ok")->AsBool(true)) << bad;
        EXPECT_TRUE(answer.Find("error")->IsString()) << bad;
    }
    // A request nested far past the reader's limit is refused like any other unreadable line.
    const std::string deep =
        R"({"op":"screen","x":)" + std::string(60000, '[') + std::string(60000, ']') + "}";
    EXPECT_NE(Ask(driver, deep).Find("error")->AsString().find("nested deeper"), std::string::npos);
    EXPECT_TRUE(Ask(driver, R"({"op":"quit"})").Find("ok")->AsBool());
    // Quitting is answered like any other request and then shows as a flag, which leaves ending
    // the loop to whoever feeds the driver its lines.
    EXPECT_TRUE(driver.QuitRequested());
}

TEST_F(DriverTest, GameOpsAreReachable) {
    // Ops are registered apart from any driver: this one before the driver exists, own_ok_test
    // after it, and both are answered.
    DriverOps::Register("echo_test", [](const Value& request) {
        if (!request.Has("say")) throw DriverError("say what?");
        Value out = Value::MakeObject();
        out.Set("said", *request.Find("say"));
        return out;
    });
    Engine engine({screens.Dir(), {}});
    DriverHost host;
    Driver driver(engine, nullptr, host);
    EXPECT_EQ(Ask(driver, R"({"op":"echo_test","say":"hi"})").Dump(), R"({"ok":true,"said":"hi"})");
    // A DriverError thrown inside an op becomes the error text of a normal answer and does not
    // leave Answer().
    EXPECT_EQ(Ask(driver, R"({"op":"echo_test"})").Dump(), R"({"ok":false,"error":"say what?"})");
    // An op's own "ok" is moved to the front with its value; an answer that is no object is a bare ok.
    DriverOps::Register("own_ok_test", [](const Value& request) {
        if (request.Has("bare")) return Value(3);
        Value out = Value::MakeObject();
        out.Set("a", 1);
        out.Set("ok", false);
        out.Set("b", "two");
        return out;
    });
    EXPECT_EQ(driver.Answer(R"({"op":"own_ok_test"})"), R"({"ok":false,"a":1,"b":"two"})");
    EXPECT_EQ(driver.Answer(R"({"op":"own_ok_test","bare":true})"), R"({"ok":true})");
}

// The whole text of an `inspect` answer: its members in their order, nulls for what the object
// does not show, its first child's text, and a type that comes twice listed once, where it first
// comes, with its last component's fields.
TEST_F(DriverTest, InspectAnswersItsFixedShapeToTheByte) {
    // The two AudioPlayers differ in clip, volume and role and have a Collider between them, so
    // the answer shows both whose fields win and which place the type keeps. The numbers are exact
    // in binary and print without rounding.
    screens.Write("One", R"({"objects": [
      {"name": "Box", "tag": "T", "position": [1.5, -2, 0], "components": [
        {"type": "AudioPlayer", "clip": "First", "role": "effects"},
        {"type": "Collider", "size": [0.5, 1], "trigger": true},
        {"type": "AudioPlayer", "clip": "Second", "volume": 0.25, "role": "music"}],
       "children": [{"name": "Caption", "components": [{"type": "Label", "text": "a\"b かな"}]}]}]})");
    Engine engine({screens.Dir(), {}});
    DriverHost host;
    Driver driver(engine, nullptr, host);
    ASSERT_TRUE(Ask(driver, R"({"op":"load","screen":"One"})").Find("ok")->AsBool());
    // Box has no size, so its rectangle is a point: x 1.5, and y measured down from the top of a
    // 1080 pixel high screen, 1080 - (-2) = 1082. The text and colour come from the child label,
    // while "components" lists Box's own alone.
    const std::string box =
        R"({"name":"Box","tag":"T","active":true,"activeSelf":true,"position":[1.5,-2.0,0.0],)"
        R"("text":"a\"b かな","color":[1.0,1.0,1.0,1.0],"sprite":null,"interactable":null,"value":null,)"
        R"("screenRect":[1.5,1082.0,0.0,0.0],"components":{"AudioPlayer":{"clip":"Second","volume":0.25,"loop":false,"playing":false,"role":"music"},)"
        R"("Collider":{"size":[0.5,1.0],"isTrigger":true}}})";
    EXPECT_EQ(driver.Answer(R"({"op":"inspect","tag":"T"})"), R"({"ok":true,"objects":[)" + box + "]}");
    EXPECT_EQ(driver.Answer(R"({"op":"inspect","name":"Box"})"), R"({"ok":true,"objects":[)" + box + "]}");
    // Caption sets no position, so it reports its parent's: the answer gives where an object ends
    // up, not its offset within the parent.
    EXPECT_EQ(driver.Answer(R"({"op":"inspect","name":"Box/Caption"})"),
              R"({"ok":true,"objects":[{"name":"Caption","tag":"","active":true,"activeSelf":true,)"
              R"("position":[1.5,-2.0,0.0],"text":"a\"b かな","color":[1.0,1.0,1.0,1.0],"sprite":null,)"
              R"("interactable":null,"value":null,"screenRect":[1.5,1082.0,0.0,0.0],)"
              R"("components":{"Label":{"text":"a\"b かな",)"
              R"("color":[1.0,1.0,1.0,1.0],"fontSize":36.0}}}]})");
    // A tag that nobody carries is a good question with an empty answer; giving neither name nor
    // tag is an error.
    EXPECT_EQ(driver.Answer(R"({"op":"inspect","tag":"Nothing"})"), R"({"ok":true,"objects":[]})");
    EXPECT_EQ(driver.Answer(R"({"op":"inspect"})"), R"({"ok":false,"error":"give 'name' or 'tag'"})");
}

// `screenRect` is the box a player sees the object in, in the front end's own pixels from the
// top left: the canvas letterboxed to the screen, the object's turn included, then the host's
// mapping (a browser page's CSS pixels, here half the screen's pixels moved by 10, 20).
TEST_F(DriverTest, InspectGivesTheBoxWhereThePlayerSeesTheObject) {
    screens.Write("Boxes", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Flat", "position": [960, 540], "size": [200, 100], "components": [{"type": "Image"}]},
        {"name": "Turned", "position": [480, 270], "size": [200, 100], "rotation": 90,
         "components": [{"type": "Image"}]}]}]})");
    // Shifts and halves. The shift moves the corner of a box but cancels out of its width and
    // height, so 100 x 50 screen pixels become 50 x 25.
    struct Page : DriverHost {
        Vec2 FromScreenPixel(Vec2 pixel) const override {
            return {10.0f + pixel.x * 0.5f, 20.0f + pixel.y * 0.5f};
        }
    };
    Engine engine({screens.Dir(), {}});
    // 960 x 600 pixels: the canvas at half size, letterboxed with 30 pixels above and below.
    engine.SetScreenSize({960.0f, 600.0f});
    // Declared before the driver, which calls back into it for each rectangle, so that it outlives
    // the driver.
    Page page;
    Driver driver(engine, nullptr, page);
    ASSERT_TRUE(Ask(driver, R"({"op":"load","screen":"Boxes"})").Find("ok")->AsBool());
    // Canvas y counts up from the bottom and the answer's y down from the top. Turned at y 270 is
    // 810 from the canvas top, 405 at half size and 435 with the 30 pixel bar; half its turned
    // height, 50, off that gives the top edge, 385.
    struct Case {
        const char* name;
        float x, y, w, h;
    } cases[] = {
        // Centre (480, 300) screen pixels from the top, 100 x 50 of them.
        {"Canvas/Flat", 10.0f + 430.0f * 0.5f, 20.0f + 275.0f * 0.5f, 50.0f, 25.0f},
        // Centre (240, 435), turned upright: 50 x 100 screen pixels.
        {"Canvas/Turned", 10.0f + 215.0f * 0.5f, 20.0f + 385.0f * 0.5f, 25.0f, 50.0f},
    };
    for (const Case& c : cases) {
        Value answer = Ask(driver, std::string(R"({"op":"inspect","name":")") + c.name + "\"}");
        // An error answer has no "objects"; the null then stops the test at the next line with the
        // case's name.
        const Value* rect =
            answer.Find("objects") ? (*answer.Find("objects"))[0].Find("screenRect") : nullptr;
        ASSERT_TRUE(rect && rect->Size() == 4) << c.name;
        const float want[4] = {c.x, c.y, c.w, c.h};
        // The turn and the scaling go through floating point, hence a tolerance here and not
        // equality.
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*rect)[i].AsNumber(), want[i], 0.01) << c.name << " [" << i << "]";
    }
}

TEST_F(DriverTest, DrawListAnswersWhatTheFrameDrawsInOrder) {
    Engine engine({screens.Dir(), {}});
    DriverHost host;
    Driver driver(engine, nullptr, host);
    Ask(driver, R"({"op":"load","screen":"Menu"})");
    Value all = Ask(driver, R"({"op":"draw_list"})");
    ASSERT_TRUE(all.Find("ok")->AsBool());
    const Value& items = *all.Find("items");
    // Neither the buttons nor the inactive sheet add an item of their own.
    ASSERT_EQ(items.Size(), 2u) << "the two captions; the slider and field have no size to draw in";
    EXPECT_EQ(items[0].Find("object")->AsString(), "Canvas/Play");
    EXPECT_EQ(items[0].Find("kind")->AsString(), "text");
    EXPECT_EQ(items[0].Find("widget")->AsString(), "Label");
    EXPECT_EQ(items[0].Find("text")->AsString(), "Play");
    // The corner is the centre less half the size: 960 - 100 and 540 - 50.
    EXPECT_EQ(items[0].Find("rect")->Dump(), "[860.0,490.0,200.0,100.0]");
    EXPECT_EQ(items[0].Find("layer")->AsInt(), 1);
    EXPECT_EQ(items[1].Find("text")->AsString(), "Off");

    // Hiding Play must leave Off's item alone, whether asked for by name or as part of the whole
    // list.
    engine.Find("Canvas/Play")->SetActive(false);
    Value one = Ask(driver, R"({"op":"draw_list","name":"Canvas/Off"})");
    ASSERT_EQ(one.Find("items")->Size(), 1u);
    EXPECT_EQ((*one.Find("items"))[0].Find("text")->AsString(), "Off");
    EXPECT_EQ(Ask(driver, R"({"op":"draw_list"})").Find("items")->Size(), 1u)
        << "a hidden object draws nothing";
    // A name that matches nothing is an error, not an empty list, so a misspelt name can't pass
    // for an object that draws nothing.
    EXPECT_FALSE(Ask(driver, R"({"op":"draw_list","name":"Nowhere"})").Find("ok")->AsBool(true));
}

// Seeds come from the script: whole numbers seed the generator exactly, and numbers no unsigned
// 64-bit seed can hold are refused rather than converted with undefined results.
TEST_F(DriverTest, SeedTakesWholeNumbersAndRefusesOnesThatDoNotFit) {
    Engine engine({screens.Dir(), {}});
    DriverHost host;
    Driver driver(engine, nullptr, host);
    // -1 wraps to the seed with all 64 bits set. 9223372036854775807 has no exact double, so it
    // arrives intact only if whole numbers are not read through one. 7.9 loses its fraction.
    const struct {
        const char* value;
        std::uint64_t seed;
    } accepted[] = {{"0", 0},
                    {"42", 42},
                    {"-1", ~std::uint64_t{0}},
                    {"9223372036854775807", 9223372036854775807u},
                    {"1e10", 10000000000u},
                    {"7.9", 7}};
    for (const auto& c : accepted) {
        const std::string line = std::string(R"({"op":"seed","value":)") + c.value + "}";
        ASSERT_TRUE(Ask(driver, line).Find("ok")->AsBool()) << line;
        // The generator is shared by the process, so the draw after the request has to be kept
        // before seeding directly; equal first draws then stand for equal seeds.
        const std::uint64_t drawn = Random::Next();
        Random::Seed(c.seed);
        EXPECT_EQ(drawn, Random::Next()) << line;
    }
    // A negative fraction is refused although 7.9 is taken. 18446744073709551616 is 2 to the 64th,
    // one more than the largest seed, and "7" in quotes is a string, not a number.
    for (const char* value : {"-1.5", "1e30", "18446744073709551616", "\"7\""}) {
        const std::string line = std::string(R"({"op":"seed","value":)") + value + "}";
        EXPECT_FALSE(Ask(driver, line).Find("ok")->AsBool(true)) << line;
    }
}

// The real program: nothing but answers on stdout, one per request line, and a clean exit.
TEST_F(DriverTest, HeadlessProgramSpeaksOnlyTheProtocolOnStdout) {
    std::string dataDir = (screens.Dir() / "data").string();
    std::string script = (screens.Dir() / "script.txt").string();
    // The stream is a temporary, closed at the end of this statement, so the script is wholly on
    // disk before the program reads it. It has six lines, one of them blank and one after the
    // quit.
    std::ofstream(script)
        << "{\"op\":\"screen\"}\n\nnot json\n{\"op\":\"step\",\"frames\":2}\n{\"op\":\"quit\"}\n"
        << "{\"op\":\"screen\"}\n";
    // The quotes keep a folder name with spaces in one piece. Dropping stderr leaves log output
    // there out of the matter: only stdout is held to the protocol.
    std::string command = std::string(KANAFALL_BINARY) + " --headless --drive --data-dir '" + dataDir +
                          "' < '" + script + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    // Reads until the program closes its end; pclose() then waits for it to exit and gives the
    // status.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::istringstream lines(output);
    std::vector<std::string> answers;
    for (std::string line; std::getline(lines, line);)
        answers.push_back(line);
    // Four answers to six lines: the blank line gets none, and neither does the request after
    // quit.
    ASSERT_EQ(answers.size(), 4u) << output;
    // rfind from position 0 equals 0 only when the line starts with this text, so the screen's
    // name is left open.
    EXPECT_EQ(answers[0].rfind("{\"ok\":true,\"screen\":", 0), 0u) << answers[0];
    EXPECT_EQ(answers[1].rfind("{\"ok\":false", 0), 0u);
    EXPECT_EQ(answers[2], R"({"ok":true,"frames":2})");
    EXPECT_EQ(answers[3], R"({"ok":true})");
}

}  // namespace
}  // namespace kf
