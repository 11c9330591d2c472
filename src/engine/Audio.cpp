/*
 * Tracks what each source is playing and how far it has got, producing no sound itself. Awake
 * registers a source with the engine's AudioWorld, whose advance moves the time of the enabled
 * ones. A back end reads that state, drains the queued one-shots and applies the gains.
 */
#include "engine/Audio.h"

#include <algorithm>

#include "engine/Engine.h"

void AudioSource::play() {
    // Without a clip nothing plays, yet the count below still changes.
    playing_ = clip != nullptr;
    time_ = 0.f;
    ++playCount_;
}

void AudioSource::stop() {
    playing_ = false;
    time_ = 0.f;
}

void AudioSource::pause() {
    playing_ = false;
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
    if (!c) return;
    ++oneShotTotal_;
    oneShots_.push_back({std::move(c), volumeScale});
    if (oneShots_.size() > 32) oneShots_.erase(oneShots_.begin());  // nobody is listening
}

std::vector<AudioSource::OneShot> AudioSource::takeOneShots() {
    std::vector<OneShot> out;
    out.swap(oneShots_);
    return out;
}

void AudioSource::advance(float dt) {
    if (!playing_ || !clip) return;
    time_ += dt * pitch;
    const float len = clip->length();
    if (time_ >= len) {
        // The remainder keeps the overshoot: 2.5 s into a 2 s clip, a loop goes on from 0.5 s. A
        // clip of zero length stops even when looping.
        if (loop && len > 0)
            time_ = std::fmod(time_, len);
        else
            stop();
    }
}

void AudioSource::Awake() {
    if (Engine* e = Engine::current()) e->audio.sources.emplace_back(this);
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip && !playing_) play();
}

void AudioSource::OnDisable() {
    playing_ = false;
}

void AudioWorld::advance(float dt) {
    // Dead references must go first, as the loop below dereferences every entry.
    sources.erase(
        std::remove_if(sources.begin(), sources.end(), [](const Ref<AudioSource>& s) { return !s; }),
        sources.end());
    for (auto& s : sources)
        if (s->isActiveAndEnabled()) s->advance(dt);  // sound does not slow with the time scale
}

float AudioWorld::masterGain() const {
    return masterMute ? 0.f : std::clamp(masterVolume, 0.f, 1.f);
}

float AudioWorld::categoryGain(AudioCategory c) const {
    const int i = static_cast<int>(c);
    // An index outside the gain arrays is answered with a neutral gain.
    if (i < 0 || i >= static_cast<int>(AudioCategory::Count)) return 1.f;
    return categoryMute[i] ? 0.f : std::clamp(categoryVolume[i], 0.f, 1.f);
}
