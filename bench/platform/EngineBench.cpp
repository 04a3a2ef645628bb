// The engine's hot paths: one whole frame of a busy screen, the contact step, the hit test of a
// press, and building the draw list of a full field.
#include <benchmark/benchmark.h>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/ui/Button.h"
#include "platform/core/ui/Camera.h"
#include "platform/core/ui/Canvas.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Label.h"
#include "platform/headless/HeadlessRenderer.h"

namespace {

constexpr std::int64_t FRAME = kf::Clock::TICKS_PER_SECOND / 60;

struct Mover : kf::Component {
    float speed = 0.5f;
    void Update() override {
        kf::Vec3 p = Obj().LocalPosition();
        p.y -= speed * kf::Time::DeltaTime();
        if (p.y < 0) p.y += 10;
        Obj().SetLocalPosition(p);
    }
};

kf::Routine<> Sleeper(double seconds) {
    while (true)
        co_await kf::Wait(seconds);
}

// 100 objects with a per-frame component, and 10 routines waiting.
void BM_FrameWith100ObjectsAnd10Routines(benchmark::State& state) {
    kf::Engine engine;
    for (int i = 0; i < 100; ++i) {
        kf::Object& o = engine.CreateObject("Obj" + std::to_string(i));
        o.SetLocalPosition({static_cast<float>(i % 10), static_cast<float>(i / 10), 0});
        auto& mover = o.AddComponent<Mover>();
        if (i < 10) mover.StartRoutine(Sleeper(0.25 + 0.1 * i));
    }
    for (auto _ : state)
        engine.Step(FRAME);
}
BENCHMARK(BM_FrameWith100ObjectsAnd10Routines);

// 80 block-sized trigger areas: a full field of 8 lanes by 10 rows, stacked one unit apart.
void BM_TriggerStepWith80Bodies(benchmark::State& state) {
    kf::Engine engine;
    for (int lane = 1; lane <= 8; ++lane) {
        for (int row = 1; row <= 10; ++row) {
            kf::Object& o = engine.CreateObject("Block");
            o.SetLocalPosition({static_cast<float>(lane), static_cast<float>(row), 0});
            auto& c = o.AddComponent<kf::Collider>();
            c.size = {0.9f, 1.0f};
        }
    }
    for (auto _ : state)
        engine.Triggers().Step();
    state.counters["contacts"] = static_cast<double>(engine.Triggers().ContactCount());
}
BENCHMARK(BM_TriggerStepWith80Bodies);

struct TapTarget : kf::Component {
    bool ReceivesTaps() const override { return true; }
};

kf::Object& Picture(kf::Engine& engine, const char* name, kf::Object* parent, kf::Vec3 at, kf::Vec2 size) {
    kf::Object& o = engine.CreateObject(name, parent);
    o.SetLocalPosition(at);
    o.SetSize(size);
    o.AddComponent<kf::Image>().SetSprite("Sprites/Panel");
    return o;
}

void Caption(kf::Engine& engine, kf::Object& parent, const char* text, float fontSize) {
    kf::Object& o = engine.CreateObject("Text", &parent);
    o.SetSize(parent.Size());
    auto& label = o.AddComponent<kf::Label>();
    label.SetText(text);
    label.fontSize = fontSize;
}

// The game screen with a full field: 64 blocks with their kana, ten words, and a canvas of
// panels, labels and buttons.
void FullField(kf::Engine& engine) {
    kf::Object& camera = engine.CreateObject("Main Camera");
    camera.SetLocalPosition({4.5f, 4.5f, -10});
    camera.AddComponent<kf::Camera>().halfHeight = 4.75f;
    for (int lane = 1; lane <= 8; ++lane) {
        for (int row = 1; row <= 8; ++row) {
            kf::Object& block =
                Picture(engine, "Block", nullptr, {static_cast<float>(lane), static_cast<float>(row), 0},
                        {0.96f, 0.96f});
            block.GetComponent<kf::Image>()->sortOrder = 10;
            block.AddComponent<TapTarget>();
            Caption(engine, block, "きょ", 0.55f);
        }
    }
    for (int i = 0; i < 10; ++i) {
        kf::Object& word =
            Picture(engine, "Word", nullptr, {-0.75f, 2.6f + 0.4f * static_cast<float>(i), 0}, {2.2f, 0.38f});
        Caption(engine, word, "a little", 0.2f);
    }
    kf::Object& canvas = engine.CreateObject("PrimaryCanvas");
    canvas.AddComponent<kf::Canvas>();
    for (int i = 0; i < 10; ++i) {
        float y = 100.0f + 90.0f * static_cast<float>(i);
        Picture(engine, "Panel", &canvas, {1665, y, 0}, {440, 80});
        Caption(engine, canvas, "Score", 34);
        kf::Object& button = Picture(engine, "Button", &canvas, {1900, y, 0}, {190, 80});
        button.AddComponent<kf::Button>();
        Caption(engine, button, "Play", 40);
    }
}

// A press on the middle of the field: down every canvas and into the world.
void BM_HitTestOnAFullField(benchmark::State& state) {
    kf::Engine engine;
    FullField(engine);
    engine.Step(FRAME);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.HitTest({960, 540}));
}
BENCHMARK(BM_HitTestOnAFullField);

// What the window consumes each frame: the draw list of the full field.
void BM_DrawListOfAFullField(benchmark::State& state) {
    kf::Engine engine;
    FullField(engine);
    engine.Step(FRAME);
    kf::HeadlessRenderer renderer(engine);
    std::size_t items = 0;
    for (auto _ : state)
        items = renderer.Draw().Size();
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_DrawListOfAFullField);

}  // namespace

BENCHMARK_MAIN();
