#pragma once
// Creates and removes the overlays that open over the game: pause, settings, dictionary, the
// exit question and the game-over overlay, each inside the "Overlays" container.

#include "platform/core/Component.h"
#include "platform/core/CurrentInstance.h"
#include "platform/core/Ref.h"
#include "platform/core/Required.h"
#include "platform/core/ScreenData.h"

namespace kf {
class Object;
}

class OverlayController : public kf::Component {
  public:
    static kf::CurrentInstance<OverlayController> item;

    kf::TemplateRef pauseOverlay;
    kf::TemplateRef settingsOverlay;
    kf::TemplateRef dictionaryOverlay;
    kf::TemplateRef exitPopup;
    kf::TemplateRef gameOverOverlay;
    kf::TemplateRef reviewOverlay;

    // The container the overlays are made in (under the overlay canvas); the screen must have it.
    kf::Required<kf::Object> overlays;
    kf::Ref<kf::Object> pause;
    kf::Ref<kf::Object> settings;
    kf::Ref<kf::Object> dictionary;
    kf::Ref<kf::Object> review;

    void Configure(const kf::ComponentSettings& settings) override;
    void Created() override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void CreatePauseOverlay();
    void RemovePauseOverlay();
    void CreateSettingsOverlay();
    void RemoveSettingsOverlay();
    void CreateDictionaryOverlay();
    void RemoveDictionaryOverlay();
    void CreateExitPopup();
    void CreateGameOverOverlay();
    // The review of the game's words; `leaving` when it opens on the way out of a study game.
    void CreateReviewOverlay(bool leaving);
    void CreateReviewFromGameOver() { CreateReviewOverlay(false); }
    // A study game being left shows its review first.
    bool ReviewsOnLeaving() const;

  private:
    kf::Object* CreateOverlay(const kf::TemplateRef& templ);
};
