#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Render.h"

// Picks the graphics quality level by itself: a first guess from what the machine reports and
// the screen size, then one step down when the frame rate falls short and one step up when there
// is a margin to spare. Going back to the level just left makes the margin grow, so it settles
// instead of flipping between two levels. It runs while its object is active (the options keep
// it active for the automatic setting) and stops for good once someone else changes the level.
class AutoQualityChooser : public ComponentT<AutoQualityChooser> {
public:
    float minAcceptableFramerate = 30.f;
    float updateRate = 1.f;  // evaluations per second
    float threshold = 5.f;   // frames per second above the minimum needed to step up
    float minThreshold = 0.f;
    float maxThreshold = 0.f;
    int currQuality = 0;
    int previousQuality = -1;
    std::string currentQuality;  // "level (name)", for display
    float currentFramerate = 0.f;
    int frameCount = 0;
    double nextUpdate = 0.0;  // real time of the next evaluation
    bool forceBestQualityOnStart = false;
    bool disableAfterManualQualityChange = true;
    bool disabled = false;
    bool ignoreOneIteration = true;
    bool verbose = false;

    // What one level costs, as multiples of the pixels a frame needs; level 0 is always allowed.
    static constexpr int kLevelCost[6] = {5, 30, 80, 130, 200, 320};

    void Start() override;
    void OnEnable() override;
    void Update() override;

    virtual void afterQualityChange() {}
    virtual void restartComponent();
    virtual void increaseQuality();
    virtual void decreaseQuality();
    void changeQuality(int amount);

    // The pixel fill rate the device reports, or a guess from its shader level, cores and memory.
    static float estimateFillRate(const RenderSettings::DeviceInfo& d);
    // Fill rate needed per unit of level cost at this screen size and frame rate.
    static float requiredFillRate(float minFramerate, int screenWidth, int screenHeight);
    // Highest level (below levelCount, at most 5) whose cost the fill rate covers.
    static int estimateLevel(float fillRate, float required, int levelCount);

private:
    int levelCount() const;
    std::string describe(int level) const;
    bool started_ = false;
};
