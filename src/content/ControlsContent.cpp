#include "content/ControlsContent.h"

void applyControlTuning(KeyboardController& kb) {
    // At the default sensitivity a mouse pixel turns the view about a tenth of a degree, and a
    // fully pushed stick about 60 degrees a second.
    kb.mouseLookPerPixel = 0.005f;
    kb.stickLookPerSecond = 3.f;
    kb.stickDeadZone = 0.15f;
}
