#include "app/GameComponents.h"

#include "platform/core/ComponentRegistry.h"

void RegisterGameComponents() {
    // Each subsystem adds its components here as it lands.
}
