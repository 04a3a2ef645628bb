#pragma once
// Adds the driver's "start_game" op, which opens the game screen with a given word list.
void RegisterStartGameOp();
