#pragma once
// The renderer with no window: it builds each frame's draw list and keeps it, for tests and the
// driver's `draw_list`. Text widths are estimated (kana and kanji one em, Latin about half), so
// positions that depend on them are close to the window's, not equal.

#include <cstdint>

#include "platform/core/DrawList.h"

namespace kf {

class Engine;

class HeadlessRenderer {
  public:
    explicit HeadlessRenderer(const Engine& engine) : engine(engine) {}
    // Records what the engine's shown objects draw now.
    const DrawList& Draw();
    const DrawList& Recorded() const { return list; }
    std::uint64_t FramesDrawn() const { return frames; }

  private:
    const Engine& engine;
    EstimatingTextMeasurer measurer;
    DrawListBuilder builder;
    DrawList list;
    std::uint64_t frames = 0;
};

}  // namespace kf
