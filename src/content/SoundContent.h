#pragma once
#include <memory>

#include "engine/Audio.h"

class Engine;
class Transform;
class SoundSystem;

// Every sound of the game, made from noise and partials when the game starts.
struct SoundClips {
    std::shared_ptr<AudioClip> sea;   // loops
    std::shared_ptr<AudioClip> wind;  // loops
    std::shared_ptr<AudioClip> walkingWood;
    std::shared_ptr<AudioClip> walkingWater;
    std::shared_ptr<AudioClip> landedWood;
    std::shared_ptr<AudioClip> landedWater;
    std::shared_ptr<AudioClip> pickupItem;
    std::shared_ptr<AudioClip> changedActiveItem;
    std::shared_ptr<AudioClip> rope;
    std::shared_ptr<AudioClip> throwGeneric;
    std::shared_ptr<AudioClip> hammerHit;
    std::shared_ptr<AudioClip> woodDestruction;
    std::shared_ptr<AudioClip> sharkBite1;
    std::shared_ptr<AudioClip> sharkBite2;
    std::shared_ptr<AudioClip> sharkBiteRaft;  // teeth in the planks
    std::shared_ptr<AudioClip> collectPoint;
    std::shared_ptr<AudioClip> breath;  // loops
    std::shared_ptr<AudioClip> splash;  // something falling into the sea

    // In a fixed order, for checks over all of them.
    std::vector<std::shared_ptr<AudioClip>> all() const;
};

// Makes every clip afresh. Deterministic: the same samples on every call.
SoundClips synthesizeSoundClips();
// The same clips with their lengths known and their samples made on first play: a game without an
// audio device (or a sound it never plays) spends nothing on them.
SoundClips soundClipsToMake();
// The clips of this process, as soundClipsToMake() gives them (they never change, so games share
// them; the audio device that makes their samples is on one thread).
const SoundClips& soundClips();

// The "SoundSystem" object under `container`, with its audio sources as children and every clip
// set, as the scene would have it.
SoundSystem* buildSoundSystem(Engine& engine, Transform* container);
