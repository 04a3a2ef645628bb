#pragma once
// Registers every game component type under the name screen files use.
void RegisterGameComponents();
