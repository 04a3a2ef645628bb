#pragma once
// The game-over overlay: the final score, back to the library or another game, and, when the game
// was played from a group and beat its best, the score shown as the new best and sent to the server. Every
// game over is also reported to the server for the daily streak.

#include "platform/core/Component.h"
#include "platform/core/ScreenData.h"

class GameOver : public kf::Component {
  public:
    // Made inside the overlay for a new best; its part marked ScoreValue shows the score.
    kf::TemplateRef highScore;

    void Configure(const kf::ComponentSettings& settings) override;
    void Start() override;
    void Describe(kf::JsonWriter& out) const override;

    void LoadLibrary();
    void Restart();
    // Back to the main menu, with the menu music as the library button leaves it.
    void LoadMainMenu();
    // The stored music volume on the way to the library; no more than the game screen's menu
    // level on the way to another game.
    static float ResetVolume(bool loadingLibrary);
    // The menu track from its start, looping, at `newVolume`.
    static void ResetMusic(float newVolume);

  private:
    bool newBest = false;
};
