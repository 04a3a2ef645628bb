#pragma once
// The controls around the play field: pause and play, the clear button, and the backdrop shown
// while paused and after game over.

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"

namespace kf {
class Button;
class Object;
}  // namespace kf
class OverlayController;

class ButtonControls : public kf::Component {
  public:
    static kf::CurrentInstance<ButtonControls> btnControls;

    // The game screen must have these; a screen without them does not load.
    kf::Required<kf::Button> playButton;
    kf::Required<kf::Button> pauseButton;
    kf::Required<kf::Button> clearButton;
    kf::Required<kf::Object> menuOverlay;
    kf::Required<kf::Object> blocks;
    kf::Ref<OverlayController> overlayController;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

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

  private:
    // Whether a swipe down could call a row when the game was paused: a freeze, a row still
    // falling or a full top row keep it shut after the resume too.
    bool rowCallOpenAtPause = true;
};
