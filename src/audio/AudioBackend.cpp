/*
 * Mirrors the engine's audio sources into OpenAL once per frame. update() gives each live source a
 * voice and brings it in line with the engine, drops voices whose source was not met in this
 * frame, then tends the one-shots and the listener. Voices and one-shots share one buffer per clip
 * and hold the clip strongly, while the buffer table holds it weakly, so an expired clip means its
 * buffer is no longer attached. OpenAL calls need the context that open() makes current, so
 * sources and buffers are deleted before it goes.
 */
#include "audio/AudioBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/Engine.h"

namespace {

// Room for effects that overlap; past this the oldest one gives way.
constexpr size_t kMaxOneShots = 48;
// Unused clip buffers are let go this often (frames).
constexpr int kBufferSweepFrames = 120;

// Our world is left-handed (+z forward, +x right); OpenAL's is right-handed with −z forward.
inline void toAl(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // Mirroring one axis changes the handedness: (1, 2, 3) becomes (1, 2, -3). Positions and
    // directions both need it.
    out[2] = -v.z;
}

// The sound libraries print their own complaints on stderr while looking for a device; the game
// says it once, in its log, instead.
class QuietStderr {
public:
    // Works on the file descriptor, because libraries may write to it without going through this
    // program's stream objects.
    explicit QuietStderr(bool enable) {
        if (!enable) return;
        // Text already buffered belongs to the real stderr and has to leave before the switch.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when the old descriptor was saved, since otherwise it could not be put
        // back. The duplicate stays open after null is closed.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        // Anything buffered during the quiet time goes to /dev/null before the real stderr
        // returns.
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    // -1 means nothing was saved, and the destructor then does nothing.
    int saved_ = -1;
};

}  // namespace

struct AudioBackend::Impl {
    // Mirror of one engine source.
    struct Voice {
        Ref<AudioSource> source;
        ALuint al = 0;
        std::shared_ptr<AudioClip> bound;  // keeps the clip (and so its buffer) while attached
        // The engine's play counter as last seen; a difference means play() was called again, even
        // if the sound had not stopped in between.
        unsigned playCount = 0;
        bool fresh = true;
        // The frame in which update() last met the source; an older number marks the voice for
        // removal.
        uint64_t seen = 0;
        bool wasPlaying = false;
        float lastTime = 0.f;  // the engine's play position last frame
    };
    // A one-shot sounding on its own OpenAL source, following the source that asked for it.
    struct Shot {
        ALuint al = 0;
        std::shared_ptr<AudioClip> clip;  // empty when the voice is free
        Ref<AudioSource> owner;
        // Kept because the settings are applied again every frame while the owner lives.
        float volumeScale = 1.f;
        uint64_t started = 0;
    };
    struct Buffer {
        // Weak, so the table does not keep a clip alive; voices and one-shots do that while they
        // use the buffer.
        std::weak_ptr<AudioClip> clip;
        ALuint al = 0;
    };

    Engine* engine = nullptr;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
    // Keyed by address, which a new source may reuse after an old one dies. Voice::source tells
    // the two apart.
    std::unordered_map<const AudioSource*, Voice> voices;
    std::vector<Shot> shots;
    std::unordered_map<const AudioClip*, Buffer> buffers;
    uint64_t frame = 0;
    uint64_t shotCounter = 0;
    // Set at the first error and not reset, so a fault that repeats each frame gives one log line.
    bool reportedError = false;

    ALuint bufferFor(const std::shared_ptr<AudioClip>& clip);
    void sweepBuffers();
    void applySettings(ALuint al, const AudioSource& s, float volumeScale);
    void syncSource(AudioSource& s, Voice& v);
    void startShot(AudioSource& s, const AudioSource::OneShot& o);
    void updateShots();
    void updateListener();
    void dropVoices();
    void release();
};

// Returns the clip's buffer, making it on first use. 0 means there is nothing to play: no clip, no
// sample rate, no samples, or no buffer to be had from OpenAL.
ALuint AudioBackend::Impl::bufferFor(const std::shared_ptr<AudioClip>& clip) {
    if (!clip || clip->sampleRate <= 0) return 0;
    const std::vector<float>& samples = clip->pcm();
    if (samples.empty()) return 0;
    auto it = buffers.find(clip.get());
    if (it != buffers.end()) {
        // The address alone proves nothing, as a new clip can sit where an old one was freed; the
        // weak pointer has to lead to this same clip.
        if (it->second.clip.lock() == clip) return it->second.al;
        // A new clip where a dead one used to live: nothing holds the old buffer any more.
        alDeleteBuffers(1, &it->second.al);
        buffers.erase(it);
    }
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < pcm.size(); ++i) {
        // Clamped first because 1.5 would scale to about 49150, beyond the 32767 an int16_t can
        // hold.
        const float v = std::clamp(samples[i], -1.f, 1.f);
        pcm[i] = static_cast<int16_t>(std::lrint(v * 32767.f));
    }
    ALuint b = 0;
    alGenBuffers(1, &b);
    if (b == 0) return 0;
    // OpenAL copies the samples, so pcm can go when the function returns. Mono is also what OpenAL
    // can place in space.
    alBufferData(b, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                 clip->sampleRate);
    buffers[clip.get()] = {clip, b};
    return b;
}

void AudioBackend::Impl::sweepBuffers() {
    for (auto it = buffers.begin(); it != buffers.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.al);
            it = buffers.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioBackend::Impl::applySettings(ALuint al, const AudioSource& s, float volumeScale) {
    const float category = engine ? engine->audio.categoryGain(s.category) : 1.f;
    // Muting sets the gain to zero and lets the sound run on, so unmuting finds it at the right
    // place. Negative gains are not valid in OpenAL, hence the lower bound.
    alSourcef(al, AL_GAIN, s.mute ? 0.f : std::max(0.f, s.volume * volumeScale * category));
    // OpenAL requires a pitch above zero.
    alSourcef(al, AL_PITCH, std::max(0.01f, s.pitch));
    if (s.spatialBlend <= 0.f) {
        // Flat: heard at the listener, whatever the distance.
        alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(al, AL_POSITION, 0.f, 0.f, 0.f);
        alSourcef(al, AL_ROLLOFF_FACTOR, 0.f);
    } else {
        float p[3];
        toAl(s.transform()->position(), p);
        const float ref = std::max(0.01f, s.minDistance);
        alSourcei(al, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(al, AL_POSITION, p);
        // Under the clamped inverse model the gain is ref / (ref + rolloff * (distance - ref)).
        // With ref 2 and distance 10, within the maximum, a blend of 1 gives 2 / 10 = 0.2 and a
        // blend of 0.5 gives 2 / 6, about 0.33.
        alSourcef(al, AL_REFERENCE_DISTANCE, ref);
        alSourcef(al, AL_MAX_DISTANCE, std::max(ref, s.maxDistance));
        // A part-spatial source fades with distance only that much.
        alSourcef(al, AL_ROLLOFF_FACTOR, std::min(1.f, s.spatialBlend));
    }
}

// Compares the source with what the voice remembers from last frame and issues only the stops and
// starts that follow. The clip comes first, since the play decision depends on whether a buffer is
// bound.
void AudioBackend::Impl::syncSource(AudioSource& s, Voice& v) {
    const bool active = s.isActiveAndEnabled();
    // The one-shots are taken before the active test, so requests on an inactive source are
    // dropped rather than kept for later.
    for (const auto& o : s.takeOneShots())
        if (active) startShot(s, o);

    bool restart = false;
    if (s.clip != v.bound) {
        // A buffer cannot be exchanged on a playing source, so it is stopped and detached first.
        alSourceStop(v.al);
        alSourcei(v.al, AL_BUFFER, 0);
        v.bound.reset();
        if (ALuint b = bufferFor(s.clip)) {
            alSourcei(v.al, AL_BUFFER, static_cast<ALint>(b));
            // Set only when there is a buffer. A clip that yields none stays different from bound,
            // and the next frame tries again.
            v.bound = s.clip;
        }
        restart = true;
    }
    alSourcei(v.al, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    applySettings(v.al, s, 1.f);

    ALint state = AL_STOPPED;
    alGetSourcei(v.al, AL_SOURCE_STATE, &state);
    const bool wanted = active && s.isPlaying() && v.bound;
    if (wanted) {
        // A changed play count restarts the sound even in the middle of playing, as a repeated
        // play() asks for.
        if (v.fresh || restart || s.playCount() != v.playCount) {
            alSourceStop(v.al);
            // A source we meet already playing (ambience started before the device opened) joins
            // where the engine says it is; a fresh play() starts at its first sample.
            if (v.fresh && s.playCount() == v.playCount && s.time() > 0.1f) {
                // A loop's time is wrapped into the clip: 10 s into a 4 s loop joins at fmod(10,
                // 4) = 2 s.
                const float len = v.bound->length();
                const float at = s.loop && len > 0.f ? std::fmod(s.time(), len) : s.time();
                if (at < len) alSourcef(v.al, AL_SEC_OFFSET, at);
            }
            alSourcePlay(v.al);
        } else if (state != AL_PLAYING && s.loop) {
            // A loop that stopped here while the engine still plays it is started again. A clip
            // that does not loop is left alone, or its ending would be followed by a second
            // playing.
            alSourcePlay(v.al);
        }
    } else if (state == AL_PLAYING || state == AL_PAUSED) {
        // The engine's clock runs a frame ahead of the mixer, so a clip that simply reached its end
        // there still has its last moments to play here; only a real stop cuts it short.
        const bool ranOut = active && v.wasPlaying && !s.loop && v.bound && s.playCount() == v.playCount &&
                            v.lastTime > v.bound->length() - 0.1f;
        // For a 2 s clip, a last time of 1.95 s lies past 1.9 and may finish, while 1.0 s is a
        // real stop. wasPlaying is false by the next update, so the grace lasts one frame.
        if (!ranOut) alSourceStop(v.al);
    }
    // Recorded last, because the decisions above compare against the previous frame's values.
    v.wasPlaying = s.isPlaying();
    v.lastTime = s.time();
    v.playCount = s.playCount();
    v.fresh = false;
}

// Looks for a voice in three steps: an idle one, a new one while under the limit, and finally the
// one started longest ago. A clip without a buffer is ignored.
void AudioBackend::Impl::startShot(AudioSource& s, const AudioSource::OneShot& o) {
    const ALuint b = bufferFor(o.clip);
    if (!b) return;
    Shot* shot = nullptr;
    for (auto& sh : shots)
        if (!sh.clip) {
            shot = &sh;
            break;
        }
    if (!shot && shots.size() < kMaxOneShots) {
        Shot fresh;
        alGenSources(1, &fresh.al);
        if (fresh.al == 0) return;
        shots.push_back(fresh);
        shot = &shots.back();
    }
    if (!shot)
        shot = &*std::min_element(shots.begin(), shots.end(),
                                  [](const Shot& a, const Shot& c) { return a.started < c.started; });
    // A voice taken from an older shot may still be sounding, and its buffer can only be replaced
    // once it has stopped.
    alSourceStop(shot->al);
    alSourcei(shot->al, AL_BUFFER, static_cast<ALint>(b));
    alSourcei(shot->al, AL_LOOPING, AL_FALSE);
    shot->clip = o.clip;
    shot->owner.reset(&s);
    shot->volumeScale = o.volume;
    shot->started = ++shotCounter;
    // Applied before playing, so the first samples already have the right loudness and place.
    applySettings(shot->al, s, o.volume);
    alSourcePlay(shot->al);
}

void AudioBackend::Impl::updateShots() {
    for (auto& sh : shots) {
        if (!sh.clip) continue;
        ALint state = AL_STOPPED;
        alGetSourcei(sh.al, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            // The buffer is detached before the clip is let go. This may be the last hold on the
            // clip, and OpenAL refuses to delete a buffer that is still attached. The OpenAL
            // source itself is kept for reuse.
            alSourceStop(sh.al);
            alSourcei(sh.al, AL_BUFFER, 0);
            sh.clip.reset();
            sh.owner.reset();
        } else if (AudioSource* s = sh.owner.get()) {
            // A sound dies away where it was made once its source is gone.
            applySettings(sh.al, *s, sh.volumeScale);
        }
    }
}

void AudioBackend::Impl::updateListener() {
    alListenerf(AL_GAIN, engine->audio.masterGain());
    // A registered listener goes before the main camera. With neither, the listener stays where it
    // last was.
    Component* l = engine->audio.listener.get();
    if (!l) l = engine->mainCamera.get();
    if (!l) return;
    const Transform* t = l->transform();
    float p[3], o[6];
    toAl(t->position(), p);
    toAl(t->forward(), o);
    // OpenAL takes six floats in one array: the forward direction, then up.
    toAl(t->up(), o + 3);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, o);
}

// Leaves the buffers in place, so attach() can go on using clips already uploaded. Needs the
// context to be current.
void AudioBackend::Impl::dropVoices() {
    for (auto& [src, v] : voices) {
        alSourceStop(v.al);
        alDeleteSources(1, &v.al);
    }
    voices.clear();
    for (auto& sh : shots) {
        alSourceStop(sh.al);
        alDeleteSources(1, &sh.al);
    }
    shots.clear();
}

// Also clears up after an open() that got only part of the way, since device and context are
// tested separately. Sources go before the buffers they hold, and the context before its device.
void AudioBackend::Impl::release() {
    if (context) {
        dropVoices();
        for (auto& [clip, b] : buffers)
            alDeleteBuffers(1, &b.al);
        buffers.clear();
        // A context must not be current when it is destroyed.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
    }
    if (device) {
        alcCloseDevice(device);
        device = nullptr;
    }
    name.clear();
}

AudioBackend::AudioBackend() : impl_(std::make_unique<Impl>()) {}

AudioBackend::~AudioBackend() {
    close();
}

bool AudioBackend::open(Engine& engine) {
    // Clears the engine pointer too, so the new engine is set after it.
    close();
    impl_->engine = &engine;
    {
        // The block ends the silence as soon as the search is over, so the warnings below can
        // reach stderr.
        QuietStderr quiet(!engine.options.verbose);
        impl_->device = alcOpenDevice(nullptr);
        if (impl_->device) impl_->context = alcCreateContext(impl_->device, nullptr);
    }
    if (!impl_->device) {
        engine.log.warning("audio: no sound output device found; playing without sound");
        return false;
    }
    if (!impl_->context || !alcMakeContextCurrent(impl_->context)) {
        engine.log.warning("audio: the sound output device would not start; playing without sound");
        impl_->release();
        return false;
    }
    const ALCchar* n = nullptr;
    if (alcIsExtensionPresent(impl_->device, "ALC_ENUMERATE_ALL_EXT"))
        n = alcGetString(impl_->device, ALC_ALL_DEVICES_SPECIFIER);
    // Also covers a null answer from the extension's query.
    if (!n) n = alcGetString(impl_->device, ALC_DEVICE_SPECIFIER);
    impl_->name = n ? n : "";
    // The reference and maximum distances set in applySettings are meant for this model.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.f);
    engine.log.debug("audio: playing through " + impl_->name);
    return true;
}

void AudioBackend::attach(Engine& engine) {
    if (impl_->context) impl_->dropVoices();
    impl_->engine = &engine;
}

void AudioBackend::update() {
    Impl& m = *impl_;
    if (!m.context || !m.engine) return;
    // Advanced before the loop, so a voice marked in an earlier frame cannot pass for one seen
    // now.
    ++m.frame;
    for (const auto& ref : m.engine->audio.sources) {
        AudioSource* s = ref.get();
        if (!s) continue;
        Impl::Voice& v = m.voices[s];
        // True for a new entry, for an address reused by another source, and after OpenAL gave no
        // source last time, which is thus tried again each frame.
        if (v.al == 0 || v.source.get() != s) {
            if (v.al) alDeleteSources(1, &v.al);
            v = Impl::Voice{};
            alGenSources(1, &v.al);
            v.source = ref;
            // Taking over the current count lets syncSource recognise a source that was already
            // playing when first met.
            v.playCount = s->playCount();
        }
        v.seen = m.frame;
        if (v.al) m.syncSource(*s, v);
    }
    for (auto it = m.voices.begin(); it != m.voices.end();) {
        if (it->second.seen != m.frame) {
            alSourceStop(it->second.al);
            alDeleteSources(1, &it->second.al);
            it = m.voices.erase(it);
        } else {
            ++it;
        }
    }
    m.updateShots();
    m.updateListener();
    if (m.frame % kBufferSweepFrames == 0) m.sweepBuffers();
    // One check serves all calls of the frame; reading the error also clears it.
    if (alGetError() != AL_NO_ERROR && !m.reportedError) {
        m.reportedError = true;
        m.engine->log.warning("audio: OpenAL reported an error while mirroring the sources");
    }
}

void AudioBackend::close() {
    impl_->release();
    impl_->engine = nullptr;
}

bool AudioBackend::isOpen() const {
    return impl_->context != nullptr;
}

std::string AudioBackend::deviceName() const {
    return impl_->name;
}

size_t AudioBackend::voiceCount() const {
    size_t n = impl_->voices.size();
    for (const auto& sh : impl_->shots)
        if (sh.clip) ++n;
    return n;
}

size_t AudioBackend::bufferCount() const {
    return impl_->buffers.size();
}
