// The engine's hot paths: one whole frame of a busy screen, and the contact step.
#include <benchmark/benchmark.h>

#include "platform/core/Collider.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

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

}  // namespace

BENCHMARK_MAIN();
