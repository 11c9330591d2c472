#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

// Mono samples in [-1, 1].
struct AudioClip {
    std::string name;
    std::vector<float> samples;
    int sampleRate = 44100;
    // A clip may be made on first play: its length is known before, for the play state that runs
    // headless too, and `synthesize` makes the samples when something is to hear them.
    size_t frames = 0;
    std::function<std::vector<float>()> synthesize;
    size_t frameCount() const { return samples.empty() ? frames : samples.size(); }
    float length() const { return sampleRate > 0 ? static_cast<float>(frameCount()) / sampleRate : 0.f; }
    // The samples, made now if they were left for later.
    const std::vector<float>& pcm() {
        if (samples.empty() && synthesize) {
            samples = synthesize();
            synthesize = nullptr;
        }
        return samples;
    }
};

// What a source plays, for the player's volume settings: the sea and the wind are ambience,
// every other sound an effect.
enum class AudioCategory : int { Effects = 0, Ambience = 1, Count };

// A sound emitter. Play state advances with the frame clock whether or not a back end listens,
// so gameplay that asks isPlaying() behaves the same headless.
class AudioSource : public ComponentT<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;
    float spatialBlend = 0.f;  // 0: flat (2D), 1: positioned in the world
    AudioCategory category = AudioCategory::Effects;
    float minDistance = 1.f;
    float maxDistance = 50.f;

    void play();
    void stop();
    void pause();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.f);

    struct OneShot {
        std::shared_ptr<AudioClip> clip;
        float volume;
    };
    // Back end side: one-shots requested since the last take; a counter that changes on every play().
    std::vector<OneShot> takeOneShots();
    unsigned playCount() const { return playCount_; }
    size_t oneShotsRequested() const { return oneShotTotal_; }

    void advance(float dt);
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    bool playing_ = false;
    float time_ = 0.f;
    unsigned playCount_ = 0;
    size_t oneShotTotal_ = 0;
    std::vector<OneShot> oneShots_;
};

// Registry of the scene's audio sources, walked by the engine each frame and by the back end.
struct AudioWorld {
    std::vector<Ref<AudioSource>> sources;
    // The player's volume settings (0..1) and mutes; the back end multiplies them in.
    float masterVolume = 1.f;
    bool masterMute = false;
    float categoryVolume[static_cast<int>(AudioCategory::Count)] = {1.f, 1.f};
    bool categoryMute[static_cast<int>(AudioCategory::Count)] = {false, false};
    // What the whole output is multiplied by, and what a source of the category is on top of it.
    float masterGain() const;
    float categoryGain(AudioCategory c) const;
    // The listener follows this (normally the main camera).
    Ref<Component> listener;
    void advance(float dt);
};
