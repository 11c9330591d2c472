#pragma once
#include <cstddef>
#include <memory>
#include <string>

class Engine;

// Plays the engine's audio sources through OpenAL Soft. Each frame it mirrors every source (clip,
// volume, pitch, loop, play state, one-shots, spatial blend and position) into OpenAL, and puts the
// listener where the main camera is. Without an output device it stays closed and the game runs
// silently; the engine's own play state does not depend on it.
class AudioBackend {
public:
    AudioBackend();
    ~AudioBackend();
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;

    // Opens the default output device for `engine`. False (and one log line) when there is none.
    bool open(Engine& engine);
    // Follows another engine (a restarted game) on the open device.
    void attach(Engine& engine);
    // Once per frame, after the engine's step.
    void update();
    // Stops everything and releases the device. Safe to call twice.
    void close();

    bool isOpen() const;
    std::string deviceName() const;
    // OpenAL voices in use: one per engine source that has been seen, plus one-shots still sounding.
    size_t voiceCount() const;
    size_t bufferCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
