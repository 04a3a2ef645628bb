#pragma once
// The run's persistent objects (music, effects, cross-screen state): the first copy made lives
// for the whole run and survives every screen load; a later copy removes itself at once.

#include "platform/core/Engine.h"

// Returns true for the first live copy of T, which now survives screen loads; a later copy is
// marked for removal and the call returns false.
template <class T>
bool KeepFirstCopy(T& self) {
    kf::Engine& engine = self.Obj().GetEngine();
    if (engine.template FindComponents<T>(true).size() > 1) {
        engine.Destroy(&self.Obj());
        return false;
    }
    self.Obj().SetSurvivesLoads(true);
    return true;
}
