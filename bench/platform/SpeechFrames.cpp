// Frame figures of spelled words in the window with the espeak-ng voice: the game's own work on
// the frame thread (the taps of the frame, Engine::Step and building the draw list) of the frames
// in which a word is submitted and of those in which its spoken clip is picked up and starts,
// against the plain frames around them. The paint and present (the GL driver's work) is timed
// on its own and not counted in the frame's work.
//
// A challenge game is started with WORDS distinct words and the field's rows held back. For each
// word in the bank not spoken yet (so never from the voice's cache): the field is emptied, a row
// of the word's blocks laid out, each block tapped on a frame of its own, the last one tapped
// again on the next frame (the double tap that submits), then frames run until the clip plays
// and half a second more. Frames are paced at 60 a second, as the window's loop runs them, so
// the synthesis thread works while frames go on as it would in play.
//   sdl_speech_frames [--size WxH] [--words N]

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/GameComponents.h"
#include "app/StartGameOp.h"
#include "ingame/Word.h"
#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Object.h"
#include "platform/driver/DriverOps.h"
#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/EspeakSpeech.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlFrontEnd.h"
#include "platform/sdl/SdlRenderer.h"
#include "playfield/AI.h"
#include "playfield/Block.h"
#include "playfield/Spawner.h"

namespace {

struct Entry {
    const char* kana;
    const char* meaning;
};

// Everyday words of two to four plain kana: none shares its kana with another.
constexpr Entry WORDS[] = {
    {"ねこ", "cat"},         {"いぬ", "dog"},         {"とり", "bird"},      {"さる", "monkey"},
    {"うま", "horse"},       {"くま", "bear"},        {"しか", "deer"},      {"たこ", "octopus"},
    {"かに", "crab"},        {"ぶた", "pig"},         {"やま", "mountain"},  {"かわ", "river"},
    {"うみ", "sea"},         {"そら", "sky"},         {"あめ", "rain"},      {"ゆき", "snow"},
    {"はな", "flower"},      {"くさ", "grass"},       {"いえ", "house"},     {"みち", "road"},
    {"くるま", "car"},       {"でんわ", "telephone"}, {"つくえ", "desk"},    {"いす", "chair"},
    {"まど", "window"},      {"かさ", "umbrella"},    {"くつ", "shoes"},     {"ぼうし", "hat"},
    {"かばん", "bag"},       {"とけい", "clock"},     {"めがね", "glasses"}, {"さかな", "fish"},
    {"たまご", "egg"},       {"ごはん", "rice"},      {"みず", "water"},     {"おかし", "sweets"},
    {"あさ", "morning"},     {"よる", "night"},       {"ひる", "noon"},      {"はる", "spring"},
    {"なつ", "summer"},      {"あき", "autumn"},      {"ふゆ", "winter"},    {"かぜ", "wind"},
    {"ほし", "star"},        {"つき", "moon"},        {"もり", "forest"},    {"いけ", "pond"},
    {"みみ", "ear"},         {"あたま", "head"},      {"かお", "face"},      {"くち", "mouth"},
    {"あし", "foot"},        {"ゆび", "finger"},      {"こころ", "heart"},   {"ともだち", "friend"},
    {"せんせい", "teacher"}, {"がくせい", "student"}, {"えき", "station"},   {"みせ", "shop"},
    {"にわ", "garden"},      {"へや", "room"},        {"ほん", "book"},      {"かみ", "paper"},
    {"えんぴつ", "pencil"},  {"てがみ", "letter"},    {"しごと", "work"},    {"やすみ", "holiday"},
};
constexpr int WORD_COUNT = static_cast<int>(sizeof(WORDS) / sizeof(WORDS[0]));

std::string WordsBody() {
    std::string body =
        R"({"auth": {"success": true, "error": "", "auth_token": "", "status": 200}, "data": [)";
    for (int i = 0; i < WORD_COUNT; ++i) {
        if (i) body += ",";
        body += R"({"id": )" + std::to_string(101 + i) + R"(, "meaning": ")" + WORDS[i].meaning +
                R"(", "kana": ")" + WORDS[i].kana + R"(", "kanji": ")" + WORDS[i].kana +
                R"(", "inPlay": false})";
    }
    return body + "]}";
}

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> paint;
};

// Keeps the samples the voice hands over, to time handing them to the window's audio alone.
class SampleKeeper : public kf::HeadlessAudio {
  public:
    void AddClip(const std::string& name, const std::vector<std::int16_t>& samples, int sampleRate) override {
        if (samples.empty()) return;
        clips.push_back({name, samples});
        rate = sampleRate;
    }
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> clips;
    int rate = 0;
};

void Print(const char* name, Series s) {
    if (s.wall.empty()) {
        std::printf("%-26s none\n", name);
        return;
    }
    auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())));
        return v[i];
    };
    std::size_t n = s.wall.size();
    double wall50 = at(s.wall, 0.5), wall99 = at(s.wall, 0.99), wallMax = s.wall.back();
    double cpu50 = at(s.cpu, 0.5), cpu99 = at(s.cpu, 0.99), cpuMax = s.cpu.back();
    double paint50 = at(s.paint, 0.5), paint99 = at(s.paint, 0.99);
    std::printf(
        "%-26s %5zu frames: wall p50 %.3f p99 %.3f max %.3f ms | thread cpu p50 %.3f p99 %.3f max %.3f ms | "
        "paint+present wall p50 %.2f p99 %.2f ms\n",
        name, n, wall50, wall99, wallMax, cpu50, cpu99, cpuMax, paint50, paint99);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterGameComponents();
    RegisterStartGameOp();
    kf::WindowOptions window;
    int wanted = 50;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--size" && i + 1 < argc) {
            std::sscanf(argv[++i], "%dx%d", &window.width, &window.height);
        } else if (flag == "--words" && i + 1 < argc) {
            wanted = std::min(std::atoi(argv[++i]), WORD_COUNT);
        } else {
            std::fprintf(stderr, "usage: %s [--size WxH] [--words N]\n", argv[0]);
            return 2;
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    kf::Engine engine;
    kf::SdlFrontEnd front(engine, window);
    if (!front.Ok()) {
        std::fprintf(stderr, "%s\n", front.Error().c_str());
        return 1;
    }
    constexpr std::int64_t FRAME = kf::Clock::TICKS_PER_SECOND / 60;
    kf::Value request = kf::Value::MakeObject();
    request.Set("mode", "challenge");
    request.Set("words", WordsBody());
    (*kf::DriverOps::Find("start_game"))(request);
    // The first present opens the sound device; a second of play lets the bank fill.
    for (int f = 0; f < 60; ++f) {
        engine.Step(FRAME);
        front.AfterFrame();
    }
    Spawner::spawner->updateSpawnSeconds = false;
    AI::ai->spawnEverySeconds = 1e9f;
    kf::HeadlessAudio* played = front.Recorder();
    if (!played) {
        std::fprintf(stderr, "no sound backend\n");
        return 1;
    }
    played->TakePlayed();

    Series plain, select, submit, pickup;
    std::vector<double> waitMs;  // from the submitting frame to the one the clip starts in
    const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
    auto deadline = std::chrono::steady_clock::now();
    // One frame: `taps` are made first, as the frame's input, and timed with its step and the
    // building of its draw list; then it is painted and presented. Returns whether a spoken clip
    // started in it.
    auto frame = [&](const std::vector<Block*>& taps, Series* into) {
        deadline += period;
        std::this_thread::sleep_until(deadline);
        auto start = std::chrono::steady_clock::now();
        double cpuStart = CpuMs();
        for (Block* b : taps)
            engine.Tap(b->Obj());
        engine.Step(FRAME);
        front.DrawFrame();
        double cpu = CpuMs() - cpuStart;
        auto built = std::chrono::steady_clock::now();
        front.Drawer().Draw();
        SDL_RenderPresent(front.Renderer());
        auto shown = std::chrono::steady_clock::now();
        bool spoke = false;
        for (const auto& p : played->TakePlayed())
            spoke = spoke || p.clip.rfind("Speech/", 0) == 0;
        Series* target = spoke ? &pickup : into;
        if (target) {
            target->wall.push_back(std::chrono::duration<double, std::milli>(built - start).count());
            target->cpu.push_back(cpu);
            target->paint.push_back(std::chrono::duration<double, std::milli>(shown - built).count());
        }
        return spoke;
    };

    std::set<std::string> spoken;
    int spelled = 0, heard = 0, missed = 0, refused = 0;
    for (int tries = 0; spelled < wanted && tries < wanted * 4; ++tries) {
        Word* target = nullptr;
        for (Word* w : AI::ai->GetWordsInPlay())
            if (!target && !spoken.count(w->kana)) target = w;
        if (!target) {
            // The bank brings the next word in.
            for (int f = 0; f < 30; ++f)
                frame({}, nullptr);
            continue;
        }
        std::string kana = target->kana;
        std::vector<std::string> units = target->kanaArray;
        spoken.insert(kana);
        // An empty field and a row of the word's blocks (these frames are not counted).
        for (Block* b : AI::ai->GetBlocksInScene())
            kf::Destroy(&b->Obj());
        AI::ai->kanaInScene.clear();
        frame({}, nullptr);
        std::vector<Block*> row;
        kf::Object* parent = engine.Find("Blocks", true);
        for (std::size_t i = 0; i < units.size(); ++i) {
            kf::Object& o = engine.Instantiate(Spawner::spawner->blockTemplate, parent);
            o.SetPosition({static_cast<float>(i + 1), 1.0f, 0.0f});
            Block* b = o.GetComponent<Block>();
            b->speed = 0.0f;
            b->SetText(units[i]);
            AI::ai->kanaInScene[units[i]] += 1;
            row.push_back(b);
        }
        for (int f = 0; f < 10; ++f)
            frame({}, nullptr);
        for (int f = 0; f < 20; ++f)
            frame({}, &plain);
        for (Block* b : row) {
            frame({b}, &select);
            frame({}, &plain);
        }
        // The second tap of the last block, within the double tap's time: the word is submitted.
        bool now = frame({row.back()}, &submit);
        bool stillInBank = false;
        for (Word* w : AI::ai->GetWordsInPlay())
            stillInBank = stillInBank || w->kana == kana;
        if (stillInBank) {
            ++refused;
            continue;
        }
        ++spelled;
        int waited = 0;
        bool got = now;
        for (; !got && waited < 3 * 60; ++waited)
            got = frame({}, &plain);
        if (got) {
            ++heard;
            waitMs.push_back(waited * 1000.0 / 60.0);  // frames after the submitting one
        } else {
            ++missed;
        }
        for (int f = 0; f < 30; ++f)
            frame({}, &plain);
    }
    std::sort(waitMs.begin(), waitMs.end());
    std::printf(
        "window %dx%d, %d words spelled (%d distinct kana, none from the cache), %d heard, %d not heard "
        "within 3 s, %d not taken as spelled\n",
        window.width, window.height, spelled, static_cast<int>(spoken.size()), heard, missed, refused);
    if (!waitMs.empty())
        std::printf("submission to clip start: median %.0f ms, max %.0f ms (frames at 60 a second)\n",
                    waitMs[waitMs.size() / 2], waitMs.back());
    std::printf(
        "frame work = taps + Engine::Step + draw list; paint+present is the GL driver's, not counted\n");
    // Where a pickup frame's extra time goes: clips of as many words of the list, made by a voice
    // of its own, then each handed to the window's audio (converted to the device's format there).
    SampleKeeper keeper;
    {
        kf::EspeakSpeech voice;
        for (int i = 0; i < wanted; ++i) {
            voice.Request(WORDS[i].kana);
            for (int t = 0; t < 300 && voice.TakeReady(keeper).empty(); ++t)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (kf::SdlAudio* device = front.Audio(); device && !keeper.clips.empty()) {
        std::vector<double> addMs;
        double seconds = 0.0;
        for (const auto& [name, samples] : keeper.clips) {
            double cpuStart = CpuMs();
            device->AddClip("Bench/" + name, samples, keeper.rate);
            addMs.push_back(CpuMs() - cpuStart);
            seconds += static_cast<double>(samples.size()) / keeper.rate;
        }
        std::sort(addMs.begin(), addMs.end());
        std::printf(
            "AddClip of %zu spoken clips (%.2f s of sound each on average, %d Hz): thread cpu p50 %.3f ms, "
            "max %.3f ms\n",
            addMs.size(), seconds / static_cast<double>(addMs.size()), keeper.rate, addMs[addMs.size() / 2],
            addMs.back());
        // What the voice does now that the device is open: the conversion on its own thread, and
        // on the frame only wrapping the converted sound into a clip.
        if (auto as = device->DeviceFormat()) {
            std::vector<double> convertMs, wrapMs;
            for (const auto& [name, samples] : keeper.clips) {
                double cpuStart = CpuMs();
                kf::DeviceClip clip{*as, kf::SdlAudio::ToDevice(samples, keeper.rate, *as)};
                convertMs.push_back(CpuMs() - cpuStart);
                cpuStart = CpuMs();
                device->AddDeviceClip("Bench/ready/" + name, std::move(clip));
                wrapMs.push_back(CpuMs() - cpuStart);
            }
            std::sort(convertMs.begin(), convertMs.end());
            std::sort(wrapMs.begin(), wrapMs.end());
            std::printf(
                "converting to the device's layout (%d Hz, %d channels; the synthesis thread's): thread cpu "
                "p50 %.3f ms, max %.3f ms; AddDeviceClip of the converted sound: p50 %.3f ms, max %.3f ms\n",
                as->rate, as->channels, convertMs[convertMs.size() / 2], convertMs.back(),
                wrapMs[wrapMs.size() / 2], wrapMs.back());
        }
    }
    Print("plain frames", plain);
    Print("block selected", select);
    Print("word submitted", submit);
    Print("spoken clip picked up", pickup);
    return 0;
}
