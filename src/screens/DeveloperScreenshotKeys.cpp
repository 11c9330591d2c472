/*
 * Lets keyboard keys freeze time, resume it and write a large PNG still of the main camera. Update
 * only reads the keys and marks a picture as due; LateUpdate then takes it, so the still shows the
 * frame after its Update steps have run. The name carries the picture size and the current time,
 * and the file goes into the data folder when one is set. Time stays frozen after the still until
 * the resume key sets the scale back to 1.
 */
#include "screens/DeveloperScreenshotKeys.h"

#include <cstdio>
#include <fstream>

#include "engine/Engine.h"
#include "pictures/ImageFiles.h"
#include "player/KeyboardController.h"
#include "score/PurseAndDate.h"

// Month, day and time are zero-padded and run from year down to second, so names of one picture
// size sort by time.
std::string DeveloperScreenshotKeys::ScreenShotName(int width, int height) {
    const DateTime n = DateTime::Now();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d_%02d-%02d-%02d", n.year, n.month, n.day, n.hour,
                  n.minute, n.second);
    return "screen_" + std::to_string(width) + "x" + std::to_string(height) + "_" + stamp + ".png";
}

void DeveloperScreenshotKeys::Update() {
    const KeyboardController* k = KeyboardController::Singleton;
    if (!k) return;
    if (k->wentDownThisFrame(InputAction::DevScreenshot)) {
        engine().time.timeScale = 0.f;
        TakeHiResShot();
        // The picture is taken once this frame's steps are done.
        pending_ = true;
    }
    // Resume is tested after freeze, so when both keys go down in the same frame time runs on.
    if (k->wentDownThisFrame(InputAction::DevFreeze)) engine().time.timeScale = 0.f;
    if (k->wentDownThisFrame(InputAction::DevResume)) engine().time.timeScale = 1.f;
}

void DeveloperScreenshotKeys::LateUpdate() {
    if (!pending_) return;
    // Cleared before the attempt, so a failed picture is not tried again on each following frame.
    pending_ = false;
    takePicture();
}

void DeveloperScreenshotKeys::takePicture() {
    IOffscreenRenderer* off = engine().render.offscreen;
    const Camera* cam = engine().mainCamera.get();
    if (!off || !cam) {
        debugLog().debug("Screenshot: there is no off-screen renderer here (headless run), no picture taken");
        takeHiResShot = false;
        return;
    }
    Image img;
    if (!off->capture(*cam, resWidth, resHeight, img)) {
        debugLog().debug("Screenshot: the off-screen render failed, no picture taken");
        return;
    }
    // A still without mip-maps or transparency: opaque RGB as the screen shows it.
    for (size_t i = 3; i < img.rgba.size(); i += 4)
        img.rgba[i] = 255;
    const std::vector<uint8_t> png = imagefiles::encodePng(img);
    // Into the data folder beside the saves: the working directory of a game started from a
    // desktop menu is nowhere the player would look.
    const std::string& dir = engine().paths.dataDir;
    const std::string name = dir.empty() ? ScreenShotName(resWidth, resHeight)
                                         : engine().paths.data(ScreenShotName(resWidth, resHeight));
    // Binary mode keeps the PNG bytes as they are; text mode would rewrite line-feed bytes on
    // Windows.
    std::ofstream f(name, std::ios::binary);
    if (png.empty() ||
        !f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        debugLog().debug("Screenshot: cannot write " + name);
        return;
    }
    // Set only after a complete write, so a failed attempt leaves the path of the last good
    // picture in place.
    lastFile = name;
    debugLog().debug("Took screenshot to: " + name);
    takeHiResShot = false;
}
