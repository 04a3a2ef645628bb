// The screen-file loader: any file is loaded or refused with a log line, and a loaded screen
// runs its first frames without a crash.

#include <cstdint>

#include "platform/core/Clock.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        kf::Log::SetEcho(false);
        // A second screen the fuzzed one may include or name.
        kf::fuzz::WriteFile(kf::fuzz::ScratchDir() / "Other.json",
                            R"({"templates": {"Box": {"components": [{"type": "Image"}]}},
                                "objects": [{"name": "Other", "components": [{"type": "Label"}]}]})");
        return true;
    }();
    (void)quiet;
    kf::fuzz::WriteFile(kf::fuzz::ScratchDir() / "Fuzz.json", kf::fuzz::Bytes(data, size));
    {
        kf::Engine engine({kf::fuzz::ScratchDir(), {}});
        if (engine.LoadScreen("Fuzz")) {
            FUZZ_CHECK(engine.ScreenName() == "Fuzz");
            for (int frame = 0; frame < 3; ++frame)
                engine.Step(kf::Clock::TICKS_PER_SECOND / 60);
        }
    }
    kf::Log::TakeErrors();
    return 0;
}
