/*
 * Start picks a level, then Update counts frames and, once per interval, compares the rate with
 * the accepted minimum and moves one level through changeQuality. The level in the engine's render
 * settings is shared with other code; currQuality remembers the value last seen or set here, so a
 * difference between them reveals a change made elsewhere. The margin for stepping up lives in
 * threshold, which jumps when a step returns to the previous level and shrinks again with later
 * evaluations.
 */
#include "environment/AutoQualityChooser.h"

#include <sstream>
#include <thread>

#include "engine/Engine.h"

namespace {
// A stream prints 59.5 as "59.5", where std::to_string would give "59.500000".
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// A reported rate of zero or more is used as it is; only a negative one leads to the guess. Shader
// level 30, 4 cores and 512 of memory give 3000 * 2 * 2 = 12000.
float AutoQualityChooser::estimateFillRate(const RenderSettings::DeviceInfo& d) {
    float f = d.graphicsPixelFillrate;
    if (f >= 0.f) return f;
    const int shader = d.graphicsShaderLevel;
    const int base = shader < 10 ? 1000 : shader < 20 ? 1300 : shader < 30 ? 2000 : 3000;
    int cores = d.processorCount;
    // hardware_concurrency may return 0 when the count is unknown; the base value then stays
    // unmultiplied.
    if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
    int fill = base;
    if (cores >= 6)
        fill = base * 3;
    else if (cores >= 3)
        fill = base * 2;
    if (d.graphicsMemorySize >= 512)
        fill *= 2;
    else if (d.graphicsMemorySize <= 128)
        fill /= 2;
    return static_cast<float>(fill);
}

// The result is in millions of pixels per second, with 120000 pixels added to the screen's own.
// 1920 x 1080 at 30 frames gives 2193600 * 30 / 1000000, about 65.8.
float AutoQualityChooser::requiredFillRate(float minFramerate, int screenWidth, int screenHeight) {
    const double pixels = static_cast<double>(screenWidth) * static_cast<double>(screenHeight) + 120000.0;
    return static_cast<float>(minFramerate / 1000000.0 * pixels);
}

int AutoQualityChooser::estimateLevel(float fillRate, float required, int levelCount) {
    constexpr int kCostLevels = static_cast<int>(sizeof(kLevelCost) / sizeof(kLevelCost[0]));
    int level = 0;
    // Climbs while the next level is affordable. A fill rate of 12000 and a need of 65.8 pass cost
    // 130 (8554) but not 200 (13160), so the result is level 3 if that many levels exist.
    while (level + 1 < levelCount && level + 1 < kCostLevels &&
           fillRate > required * static_cast<float>(kLevelCost[level + 1]))
        ++level;
    return level;
}

// At least 1, so that levelCount() - 1 is a valid level even without any names.
int AutoQualityChooser::levelCount() const {
    const int n = static_cast<int>(engine().render.qualityNames.size());
    return n > 0 ? n : 1;
}

std::string AutoQualityChooser::describe(int level) const {
    const auto& names = engine().render.qualityNames;
    const std::string name =
        level >= 0 && static_cast<size_t>(level) < names.size() ? names[static_cast<size_t>(level)] : "";
    return std::to_string(level) + " (" + name + ")";
}

void AutoQualityChooser::Start() {
    RenderSettings& r = engine().render;
    // Must come before restartComponent, which copies minThreshold back into threshold.
    minThreshold = threshold;
    if (forceBestQualityOnStart) {
        r.qualityLevel = levelCount() - 1;
        currentQuality = describe(r.qualityLevel);
    } else {
        const float fill = estimateFillRate(r.device);
        const float need = requiredFillRate(minAcceptableFramerate, r.screenWidth, r.screenHeight);
        r.qualityLevel = estimateLevel(fill, need, levelCount());
        currQuality = r.qualityLevel;
        currentQuality = describe(currQuality);
        if (verbose) debugLog().debug("Quality on start: " + currentQuality);
    }
    restartComponent();
    nextUpdate = gameTime().realtimeSinceStartup + 1.0 / updateRate;
    started_ = true;
}

void AutoQualityChooser::OnEnable() {
    // Shown again after a pause: frames were not counted while hidden, so measure a fresh
    // interval instead of reading the pause as a collapse of the frame rate.
    if (!started_) return;
    // Frames and deadline restart together, since the rate is worked out from the frames of one
    // whole interval.
    frameCount = 0;
    nextUpdate = gameTime().realtimeSinceStartup + 1.0 / updateRate;
}

void AutoQualityChooser::restartComponent() {
    threshold = maxThreshold = minThreshold;
    currQuality = engine().render.qualityLevel;
}

void AutoQualityChooser::Update() {
    ++frameCount;
    const double now = gameTime().realtimeSinceStartup;
    if (now <= nextUpdate) return;
    nextUpdate = now + 1.0 / updateRate;
    // Takes the interval as exactly 1 / updateRate seconds: 20 frames at an updateRate of 2 count
    // as 40 per second.
    currentFramerate = updateRate * static_cast<float>(frameCount);
    frameCount = 0;
    // A raised margin wears off by one per evaluation, until it is no longer above minThreshold.
    if (threshold > minThreshold) threshold -= 1.f;

    const int level = engine().render.qualityLevel;
    if (level != currQuality) {
        // Someone else (the options) chose a level: respect it.
        currQuality = level;
        if (disableAfterManualQualityChange) disabled = true;
        return;
    }
    if (disabled) {
        // Makes the first evaluation after disabled is cleared again get skipped.
        ignoreOneIteration = true;
        return;
    }
    currQuality = level;
    if (ignoreOneIteration) {
        ignoreOneIteration = false;
        return;
    }
    // Between the two limits nothing happens. With a minimum of 30 and a threshold of 5, a rate of
    // 28 steps down, 33 stays and 36 steps up.
    if (currentFramerate < minAcceptableFramerate)
        decreaseQuality();
    else if (currentFramerate - threshold > minAcceptableFramerate)
        increaseQuality();
}

void AutoQualityChooser::increaseQuality() {
    changeQuality(1);
}

void AutoQualityChooser::decreaseQuality() {
    changeQuality(-1);
}

void AutoQualityChooser::changeQuality(int amount) {
    const int q = currQuality;
    const int next = q + amount;
    // A step past either end changes nothing, so the margin and previousQuality keep their values.
    if (next < 0 || next > levelCount() - 1) return;
    if (next == previousQuality) {
        // Going back to the level just left: ask for a bigger margin before trying again.
        minThreshold += 0.5f;
        // Starting with 5 everywhere, going from level 3 to 2 leaves the margin alone. Returning
        // to 3 makes it 10 with a floor of 5.5, and dropping to 2 again makes it 20 with a floor
        // of 6.
        maxThreshold *= 2.f;
        threshold = maxThreshold;
    }
    previousQuality = q;
    RenderSettings& r = engine().render;
    // Both copies of the level are set here, otherwise the next evaluation would take this step
    // for someone else's choice.
    r.qualityLevel = next;
    currQuality = r.qualityLevel;
    currentQuality = describe(currQuality);
    // The first measurement after a change still shows the old level's cost.
    ignoreOneIteration = true;
    if (verbose)
        debugLog().debug(std::string(amount > 0 ? "Quality increased to " : "Quality decreased to ") +
                         std::to_string(currQuality) + ", framerate: " + number(currentFramerate));
    afterQualityChange();
}
