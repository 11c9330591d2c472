// Dump key of the sound: what each source of the sound system is doing, so whole-game scripts can
// check footsteps, ambience and effects without a speaker.
#include "environment/Splash.h"
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/GameSession.h"
#include "sound/SoundSystem.h"

namespace {

// There is no default case, so compilers that check enum switches can point out a ground type
// added later. A value outside the enum falls through to the last return.
const char* groundTypeName(GroundType g) {
    switch (g) {
        case GroundType::None:
            return "None";
        case GroundType::WoodFurniture:
            return "WoodFurniture";
        case GroundType::WoodRaft:
            return "WoodRaft";
        case GroundType::Plants:
            return "Plants";
        case GroundType::Water:
            return "Water";
    }
    return "None";
}

// A missing source gives an empty object, so its key still appears in the dump. A source without a
// clip differs from that: it has all the fields, with clip set to null.
Json sourceJson(const AudioSource* s) {
    Json j = Json::object();
    if (!s) return j;
    j.set("clip", s->clip ? Json(s->clip->name) : Json(nullptr));
    j.set("playing", Json(s->isPlaying()));
    j.set("volume", Json(s->volume));
    j.set("pitch", Json(s->pitch));
    j.set("plays", Json(s->playCount()));
    j.set("oneShots", Json(s->oneShotsRequested()));
    // Only Ambience is told apart; another category would be reported as Effects.
    j.set("category", Json(s->category == AudioCategory::Ambience ? "Ambience" : "Effects"));
    return j;
}

}  // namespace

void registerSoundDump(DumpRegistry& r) {
    r.add("sound", [](GameSession& session, Json& root) {
        const SoundSystem* s = SoundSystem::Singleton;
        // Without a sound system the key is left out altogether, splashes and gains included.
        if (!s) return;
        Json& j = root["sound"];
        // What the output multiplies in from the player's volume settings.
        const AudioWorld& a = session.engine().audio;
        // Gains are listed apart from the sources, whose volume field is the source's own value; a
        // muted setting therefore shows here and not in each source.
        Json gain = Json::object();
        gain.set("master", Json(a.masterGain()));
        gain.set("effects", Json(a.categoryGain(AudioCategory::Effects)));
        gain.set("ambience", Json(a.categoryGain(AudioCategory::Ambience)));
        j.set("gain", std::move(gain));
        j.set("ground", Json(groundTypeName(s->CurrentWalkingGroundType)));
        j.set("windFactor", Json(s->nextWindRandomSoundScale));
        j.set("seaFactor", Json(s->nextWaterRandomSoundScale));
        // Each source has a fixed key, whether or not it is playing, so scripts can compare the
        // same path across dumps.
        j.set("steps", sourceJson(s->AudioSource_PlayerMovment.get()));
        j.set("fx", sourceJson(s->AudioSource_PlayerFX.get()));
        j.set("sea", sourceJson(s->AudioSource_Water.get()));
        j.set("wind", sourceJson(s->AudioSource_Wind.get()));
        j.set("interface", sourceJson(s->AudioSource_NotInGame.get()));
        j.set("breath", sourceJson(s->AudioSource_Breath.get()));
        // Splashes sound from where they are, not from the sound system's sources.
        Json splashes = Json::array();
        for (const Splash* sp : session.engine().scene.findObjectsOfType<Splash>(true)) {
            // A splash may have no audio source, in which case heard is false.
            const AudioSource* src = sp->gameObject()->getComponent<AudioSource>();
            const Vec3 at = sp->transform()->position();
            Json e = Json::object();
            e.set("x", Json(at.x));
            e.set("z", Json(at.z));
            e.set("size", Json(sp->size));
            // Tests whether a one-shot was requested, not whether one is playing now, so a script
            // need not dump at the very moment of the sound.
            e.set("heard", Json(src && src->oneShotsRequested() > 0));
            splashes.push(std::move(e));
        }
        j.set("splashes", std::move(splashes));
    });
}
