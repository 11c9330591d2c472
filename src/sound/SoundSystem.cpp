/*
 * Turns game events into clips on separate audio sources and steers the sea and wind volumes on
 * each Update. Init publishes the singleton and starts the timer that redraws two random scales;
 * updateAmbience combines those scales with a distance supplied by a function that outside code
 * installs. Most event methods go through playFx, while footsteps use their own source and
 * remember the last ground type.
 */
#include "sound/SoundSystem.h"

#include <algorithm>

#include "engine/Engine.h"

namespace {

// Distance used while nobody is in the world (menus, before a map is loaded).
constexpr float kNoPlayerDistToWater = 10.f;
}  // namespace

SoundSystem::~SoundSystem() = default;

void SoundSystem::Init() {
    Singleton = this;
    IsLoaded = true;
    // The player's ambience volume is for the sea and the wind; everything else is an effect.
    for (Ref<AudioSource>* a : {&AudioSource_Water, &AudioSource_Wind})
        if (AudioSource* s = a->get()) s->category = AudioCategory::Ambience;
    // Until the first firing both scales keep their initial 0.5. The wind's range reaches down to
    // 0.1, the sea's only to 0.6.
    engine().timers.invokeRepeating(
        windVolumeScaleTime, windVolumeScaleTime,
        [this] {
            nextWindRandomSoundScale = engine().random.range(0.1f, 1.f);
            nextWaterRandomSoundScale = engine().random.range(0.6f, 1.f);
        },
        this);
}

void SoundSystem::Update() {
    updateAmbience(playerDistToWater());
}

float SoundSystem::playerDistToWater() const {
    // The camera's height above the sea, once the player is in the world.
    if (const auto& source = PlayerDistToWaterSource())
        if (const std::optional<float> d = source()) return *d;
    // Reached when no source function is installed and also when the installed one returns no
    // value.
    return kNoPlayerDistToWater;
}

// Returned by reference so that outside code can assign it; until then it is empty and tests false
// in playerDistToWater.
std::function<std::optional<float>()>& SoundSystem::PlayerDistToWaterSource() {
    static std::function<std::optional<float>()> source;
    return source;
}

void SoundSystem::updateAmbience(float distToWater) {
    // k is 1 at the water, 0 at maxDistToWater and negative beyond. At distance 5 of 20 it is
    // 0.75, so with both scales at 0.5 the sea aims for 0.375 and the wind for 0.125.
    const float k = 1.f - distToWater / maxDistToWater;
    if (AudioSource* sea = AudioSource_Water.get()) {
        const float target = std::min(std::max(nextWaterRandomSoundScale * k, 0.1f), 0.9f);
        sea->volume += (target - sea->volume) * 0.8f;
    }
    if (AudioSource* wind = AudioSource_Wind.get()) {
        const float target = (1.f - k) * nextWindRandomSoundScale;
        // The 0.6 lands on the smoothed value every frame, so the wind settles at 3/7 of its target.
        wind->volume = 0.6f * (wind->volume + (target - wind->volume) * 0.5f);
    }
}

void SoundSystem::remapRefs(const RefRemap& m) {
    m.remap(AudioSource_PlayerMovment);
    m.remap(AudioSource_PlayerFX);
    m.remap(AudioSource_Water);
    m.remap(AudioSource_Wind);
    m.remap(AudioSource_NotInGame);
    m.remap(AudioSource_Breath);
}

void SoundSystem::playFx(const std::shared_ptr<AudioClip>& clip, float volume) {
    if (AudioSource* fx = AudioSource_PlayerFX.get()) fx->playOneShot(clip, volume);
}

void SoundSystem::OnItemPickup() {
    playFx(SoundPickupItem, 1.f);
}

void SoundSystem::OnChangedActiveItem() {
    playFx(SoundChangedActiveItem, 1.f);
}

void SoundSystem::OnRopeSound() {
    playFx(SoundRope, 1.f);
}

void SoundSystem::OnThrowGeneric() {
    playFx(ThrowGeneric, 0.35f);
}

void SoundSystem::OnHammerHit() {
    playFx(HammerHit, 1.f);
}

void SoundSystem::OnWoodDestruction() {
    playFx(WoodDestruction, 0.8f);
}

void SoundSystem::OnHurtFromShark() {
    const int r = engine().random.range(0, 100);
    playFx(r <= 50 ? SharkBeat2 : SharkBeat1, 0.8f);
}

void SoundSystem::CollectPointSound() {
    if (AudioSource* ui = AudioSource_NotInGame.get()) ui->playOneShot(CollectPoint, 0.8f);
}

void SoundSystem::OnPlayerLanded(GroundType type) {
    if (type == GroundType::Water)
        playFx(SoundLandedWater, 1.f);
    else if (type == GroundType::WoodRaft)
        playFx(SoundLandedWood, 1.f);
}

void SoundSystem::OnPlayerWalking(GroundType type, float /*speed*/) {
    AudioSource* steps = AudioSource_PlayerMovment.get();
    // The stop comes before the None check so that a change to None silences the step in progress.
    // None is not remembered, so a return to the same ground finds the source stopped and starts a
    // new step.
    if (steps && type != CurrentWalkingGroundType) steps->stop();
    if (type == GroundType::None) return;
    // Volume and pitch are redrawn only when a step starts; repeated calls on the same ground let
    // it finish.
    if (steps && !steps->isPlaying()) {
        if (type == GroundType::Water) {
            steps->clip = SoundWalkingWater;
            steps->volume = engine().random.range(0.4f, 0.6f);
            steps->pitch = engine().random.range(1.3f, 1.5f);
        } else if (type == GroundType::WoodRaft) {
            steps->clip = SoundWalkingWood;
            steps->volume = engine().random.range(0.4f, 0.6f);
            steps->pitch = engine().random.range(1.5f, 1.9f);
        }
        steps->play();
    }
    CurrentWalkingGroundType = type;
}
