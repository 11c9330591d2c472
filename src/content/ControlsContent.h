#pragma once
#include "player/KeyMap.h"
#include "player/KeyboardController.h"

// Look speeds and dead zone of the keyboard controller.
void applyControlTuning(KeyboardController& kb);
