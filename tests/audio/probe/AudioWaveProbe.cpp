// Plays one case through the audio back end for half a second, then closes it. The test that
// starts it points OpenAL Soft at its wave-file output and reads what was written.
//   audio_wave_probe CASE
//   (tone | muted | oneshot | right | right-turned | game | stop | destroy | voices | nodevice |
//    effects-half | master-half | master-muted | ambience-muted | effect-ambience-muted)
// Prints "open=0|1" and the number of "audio:" log lines; exit 0 unless the case could not run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioBackend.h"
#include "content/SoundContent.h"
#include "engine/Engine.h"
#include "sound/SoundSystem.h"

namespace {
std::shared_ptr<AudioClip> tone(float seconds) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->samples.resize(static_cast<size_t>(seconds * c->sampleRate));
    for (size_t i = 0; i < c->samples.size(); ++i)
        c->samples[i] = 0.5f * std::sin(6.2831853f * 440.f * static_cast<float>(i) / c->sampleRate);
    return c;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string what = argv[1];
    Engine::Options opt;
    Engine eng(opt);
    GameObject* cam = eng.scene.createObject("Main Camera");
    eng.mainCamera.reset(cam->addComponent<Camera>());
    if (what == "right-turned") cam->transform().setEulerAngles({0, 180, 0});

    GameObject* obj = eng.scene.createObject("Emitter");
    auto* src = obj->addComponent<AudioSource>();
    src->clip = tone(0.4f);

    AudioBackend backend;
    const bool open = backend.open(eng);
    int audioLines = 0;
    for (const auto& l : eng.log.recent())
        if (l.find("audio:") != std::string::npos && l.find("playing through") == std::string::npos)
            ++audioLines;
    std::printf("open=%d warnings=%d\n", open ? 1 : 0, audioLines);
    if (what == "nodevice") {
        // Closed, the back end must stay harmless.
        src->play();
        backend.update();
        std::printf("voices=%zu\n", backend.voiceCount());
        return 0;
    }
    if (!open) return 3;

    if (what == "voices") {
        // OpenAL voices are a few hundred at most: sources that leave must give theirs back.
        auto run = [&](int n, int sleepMs = 16) {
            for (int i = 0; i < n; ++i) {
                eng.step(1.f / 60.f);
                backend.update();
                std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            }
        };
        std::vector<GameObject*> extra;
        for (int i = 0; i < 3; ++i) {
            extra.push_back(eng.scene.createObject("Extra"));
            auto* s = extra.back()->addComponent<AudioSource>();
            s->clip = tone(0.2f);
            s->play();
        }
        run(1);
        std::printf("all=%zu", backend.voiceCount());
        Destroy(extra[0]);
        Destroy(extra[1]);
        run(1);
        std::printf(" afterDestroy=%zu", backend.voiceCount());
        src->playOneShot(tone(0.1f), 1.f);
        run(1);
        std::printf(" withOneShot=%zu", backend.voiceCount());
        run(40);
        run(90, 1);  // past the sweep of unused clip buffers
        std::printf(" settled=%zu buffers=%zu", backend.voiceCount(), backend.bufferCount());
        Engine other(opt);
        other.scene.createObject("Lone")->addComponent<AudioSource>();
        backend.attach(other);
        backend.update();
        std::printf(" attached=%zu\n", backend.voiceCount());
        backend.close();
        return 0;
    }
    if (what == "tone") {
        src->play();
    } else if (what == "muted") {
        src->volume = 0.f;
        src->play();
    } else if (what == "effects-half" || what == "master-half" || what == "master-muted" ||
               what == "ambience-muted" || what == "effect-ambience-muted") {
        // The player's volume settings as the options hand them to the engine.
        const auto effects = static_cast<int>(AudioCategory::Effects);
        const auto ambience = static_cast<int>(AudioCategory::Ambience);
        if (what == "effects-half") eng.audio.categoryVolume[effects] = 0.5f;
        if (what == "master-half") eng.audio.masterVolume = 0.5f;
        if (what == "master-muted") eng.audio.masterMute = true;
        if (what == "ambience-muted" || what == "effect-ambience-muted")
            eng.audio.categoryMute[ambience] = true;
        if (what == "ambience-muted") src->category = AudioCategory::Ambience;
        src->play();
    } else if (what == "oneshot") {
        src->clip = nullptr;
        src->playOneShot(soundClips().collectPoint, 1.f);
    } else if (what == "right" || what == "right-turned") {
        src->spatialBlend = 1.f;
        obj->transform().setPosition({3, 0, 0});
        src->play();
    } else if (what == "stop" || what == "destroy") {
        // A looping tone that is stopped (or whose object goes away) a quarter second in.
        src->loop = true;
        src->play();
    } else if (what == "game") {
        // The game's own sound system: its ambience comes up by itself, and gold chimes.
        SoundSystem* ss = buildSoundSystem(eng, nullptr);
        ss->Init();
        ss->CollectPointSound();
    } else {
        return 2;
    }
    const int frames = what == "stop" || what == "destroy" ? 45 : 30;
    for (int i = 0; i < frames; ++i) {
        if (i == 15 && what == "stop") src->stop();
        if (i == 15 && what == "destroy") Destroy(obj);
        eng.step(1.f / 60.f);
        backend.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    std::printf("voices=%zu\n", backend.voiceCount());
    backend.close();
    return 0;
}
