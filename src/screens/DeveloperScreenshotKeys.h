#pragma once
#include <string>

#include "engine/Component.h"

// Developer picture keys (driftwood --dev only): K freezes the game and writes a large still of
// the main camera, S freezes, R lets time run again.
class DeveloperScreenshotKeys : public ComponentT<DeveloperScreenshotKeys> {
public:
    int resWidth = 2550;
    int resHeight = 3300;
    bool takeHiResShot = false;

    void TakeHiResShot() { takeHiResShot = true; }
    static std::string ScreenShotName(int width, int height);
    void Update() override;
    void LateUpdate() override;

    // Where the last picture went (empty when none was written).
    std::string lastFile;

private:
    void takePicture();
    bool pending_ = false;
};
