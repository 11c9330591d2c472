#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "core/ISystem.h"
#include "core/SceneSingleton.h"
#include "engine/Audio.h"
#include "engine/Ref.h"
#include "kinds/GroundType.h"

// Plays the game's sounds: the sea and wind ambience that follows how close the player is to open
// water, footsteps by ground, and the one-shot effects other parts ask for by name.
class SoundSystem : public ComponentT<SoundSystem, ISystem>, public SceneSingleton<SoundSystem> {
public:
    // Sources (scene data).
    Ref<AudioSource> AudioSource_PlayerMovment;
    Ref<AudioSource> AudioSource_PlayerFX;
    Ref<AudioSource> AudioSource_Water;
    Ref<AudioSource> AudioSource_Wind;
    Ref<AudioSource> AudioSource_NotInGame;
    Ref<AudioSource> AudioSource_Breath;

    // Clips (scene data).
    std::shared_ptr<AudioClip> CollectPoint;
    std::shared_ptr<AudioClip> SharkBeat1;
    std::shared_ptr<AudioClip> SharkBeat2;
    std::shared_ptr<AudioClip> TorchSwitch;
    std::shared_ptr<AudioClip> WoodDestruction;
    std::shared_ptr<AudioClip> HammerHit;
    std::shared_ptr<AudioClip> ThrowGeneric;
    std::shared_ptr<AudioClip> SoundRope;
    std::shared_ptr<AudioClip> SoundPickupItem;
    std::shared_ptr<AudioClip> SoundChangedActiveItem;
    std::shared_ptr<AudioClip> SoundWalkingWood;
    std::shared_ptr<AudioClip> SoundWalkingWater;
    std::shared_ptr<AudioClip> SoundLandedWood;
    std::shared_ptr<AudioClip> SoundLandedWater;

    GroundType CurrentWalkingGroundType = GroundType::None;
    float maxDistToWater = 20.f;
    float nextWindRandomSoundScale = 0.5f;
    float nextWaterRandomSoundScale = 0.5f;
    float windVolumeScaleTime = 2.f;

    ~SoundSystem() override;

    void Init() override;
    void Update() override;
    void remapRefs(const RefRemap& m) override;

    // One frame of the ambience rule for a player `distToWater` units from open water.
    void updateAmbience(float distToWater);
    // Where the ambience rule gets its distance: the player's, or 10 while there is no player.
    float playerDistToWater() const;
    // The player's height above open water, nothing while no player is in the world. The
    // player's movement, which lies above the sound, fills it in.
    static std::function<std::optional<float>()>& PlayerDistToWaterSource();

    void OnItemPickup();
    void OnChangedActiveItem();
    void OnRopeSound();
    void OnThrowGeneric();
    void OnHammerHit();
    void OnWoodDestruction();
    void OnHurtFromShark();
    void CollectPointSound();
    void OnPlayerLanded(GroundType type);
    void OnPlayerWalking(GroundType type, float speed);
    void OnPlayerStoped() {}
    void OnTorchSwitch() {}

private:
    void playFx(const std::shared_ptr<AudioClip>& clip, float volume);
};
