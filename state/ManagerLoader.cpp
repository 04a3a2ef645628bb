/*
 * Creates the persistent managers a screen needs if the run lacks them. Configure stores the
 * templates, then Created checks for each manager separately and instantiates just the missing
 * ones.
 */
#include "state/ManagerLoader.h"

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "platform/core/Engine.h"
#include "state/ResponseDetails.h"

namespace {
void Make(const kf::TemplateRef& templ) {
    // A template left out of the settings makes nothing.
    if (!templ) return;
    // A root object, named as the template, so it can survive the loads that follow.
    kf::Object& made = kf::Engine::Current().Instantiate(templ, nullptr);
    made.SetName(templ->Name());
}
}  // namespace

void ManagerLoader::Configure(const kf::ComponentSettings& settings) {
    musicManager = settings.OptionalTemplate("musicManager");
    sfxManager = settings.OptionalTemplate("sfxManager");
    responseDetails = settings.OptionalTemplate("responseDetails");
}

void ManagerLoader::Created() {
    kf::Engine& engine = Obj().GetEngine();
    if (!MusicManager::item) Make(musicManager);
    if (!SFXManager::item) Make(sfxManager);
    // ResponseDetails has no static instance pointer, so the engine is searched for one.
    if (!engine.FindComponent<ResponseDetails>(true)) Make(responseDetails);
}
