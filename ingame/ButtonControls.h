#pragma once
// The controls around the play field: pause and play, the clear button, and the backdrop shown
// while paused and after game over.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kf {
class Object;
}
class OverlayController;

class ButtonControls : public kf::Component {
  public:
    static kf::Ref<ButtonControls> btnControls;

    kf::Ref<kf::Object> playButton;
    kf::Ref<kf::Object> pauseButton;
    kf::Ref<kf::Object> menuOverlay;
    kf::Ref<kf::Object> blocks;
    kf::Ref<OverlayController> overlayController;

    void Created() override;
    void Start() override;
    void Describe(kf::Value& out) const override;

    void PauseGame();
    void UnpauseGame();
    void ShowPauseOverlay();
    void CloseMenus();
    void RemovePlayPause();
    void ShowDictionary();
    void ShowSettings();
    void ClearSelectionButton();

    // Deselects every selected block and empties the current guess.
    static void ClearSelection();
};
