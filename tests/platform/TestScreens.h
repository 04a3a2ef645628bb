#pragma once
// Writes small screen files into a temporary folder for one test; steps frames; counts taps.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace kf::test {

class TempScreens {
  public:
    TempScreens() {
        char pattern[] = "/tmp/kanafall-screens-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~TempScreens() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Write(const std::string& name, const std::string& json) const {
        auto path = dir / (name + ".json");
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << json;
    }
    const std::filesystem::path& Dir() const { return dir; }

  private:
    std::filesystem::path dir;
};

inline constexpr std::int64_t FRAME = Clock::TICKS_PER_SECOND / 60;

// A world object's component that counts the taps it gets.
class TapCounter : public Component {
  public:
    int taps = 0;
    bool ReceivesTaps() const override { return true; }
    void OnTap() override { ++taps; }
};

inline void StepFrames(Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i)
        engine.Step(FRAME);
}

}  // namespace kf::test
