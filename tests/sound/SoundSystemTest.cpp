/*
 * Checks how the sound system sets the sea and wind volumes, picks footstep clips and plays
 * one-shot effects. Most tests build the sound system alone in a bare engine, set its factors or
 * volumes by hand, call its methods and read the audio sources. One-shots pile up on a source
 * until taken, so those tests empty the sources, trigger a sound and then collect what was asked
 * for. The last tests run the full game from script text and read the same state from the JSON
 * dump, comparing counters before and after an action.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "content/SoundContent.h"
#include "player/PlayerMovement.h"
#include "sound/SoundSystem.h"
#include "support/EngineFixture.h"
#include "support/GameFixture.h"

namespace {

class SoundSystemTest : public EngineFixture {
protected:
    // The base SetUp has to run first, because buildSoundSystem needs the engine it creates. The
    // pointer is replaced before each test and the fixture never deletes it.
    void SetUp() override {
        EngineFixture::SetUp();
        sound = buildSoundSystem(eng(), nullptr);
    }
    // The search for stray one-shots covers just the sources listed here; an effect played on a
    // source left out would go unnoticed.
    std::vector<AudioSource*> sources() const {
        return {sound->AudioSource_PlayerMovment.get(), sound->AudioSource_PlayerFX.get(),
                sound->AudioSource_Water.get(),         sound->AudioSource_Wind.get(),
                sound->AudioSource_NotInGame.get(),     sound->AudioSource_Breath.get()};
    }
    // Forgets the one-shots asked for so far.
    void drainOneShots() {
        for (AudioSource* s : sources())
            s->takeOneShots();
    }
    AudioSource& steps() { return *sound->AudioSource_PlayerMovment; }
    SoundSystem* sound = nullptr;
};

// The sea's target is factor × (1 − dist / 20), held between 0.1 and 0.9, and one update covers
// 80% of the gap to it. With factor 0.6 at distance 10 the target is 0.3, so a volume of 0.5 moves
// to 0.5 − 0.2 × 0.8 = 0.34.
TEST_F(SoundSystemTest, SeaVolumeEasesTowardTheFactorScaledByNearnessToOpenWater) {
    struct Case {
        float factor, dist, target;
    };
    const Case cases[] = {
        {0.7f, 0.f, 0.7f},   // on the raft's edge the target is the factor itself...
        {0.95f, 0.f, 0.9f},  // ...but never above 0.9
        {0.6f, 10.f, 0.3f},  // halfway
        {0.8f, 20.f, 0.1f},  // at the quietest distance, the floor of 0.1
        {1.f, 35.f, 0.1f},   // and beyond it, where the nearness turns negative
        {0.6f, 18.f, 0.1f},  // 0.06 is raised to the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " at " << c.dist);
        sound->nextWaterRandomSoundScale = c.factor;
        sound->AudioSource_Water->volume = 0.5f;
        sound->updateAmbience(c.dist);
        EXPECT_NEAR(sound->AudioSource_Water->volume, 0.5f + (c.target - 0.5f) * 0.8f, 1e-5f);
        // An update leaves a fifth of the gap, so twenty more shrink even the widest one here, 0.5
        // to 0.1, far below the tolerance.
        for (int i = 0; i < 20; ++i)
            sound->updateAmbience(c.dist);
        EXPECT_NEAR(sound->AudioSource_Water->volume, c.target, 1e-4f);
    }
}

// While the player object is inactive the distance reads 10, not the camera's 2.4; activating the
// body is what switches it to the camera's height.
TEST_F(SoundSystemTest, TheSeaFollowsTheHeightOfThePlayersCameraOnceThePlayerIsInTheWorld) {
    GameObject* body = eng().scene.createObject("Player");
    body->setActive(false);  // asleep behind the menus until a map is played
    auto* pm = body->addComponent<PlayerMovement>();
    GameObject* cam = eng().scene.createObject("PlayerCamera");
    cam->transform().setPosition({0, 2.4f, 0});
    pm->c.reset(cam->addComponent<Camera>());
    EXPECT_EQ(sound->playerDistToWater(), 10.f);

    body->setActive(true);
    EXPECT_NEAR(sound->playerDistToWater(), 2.4f, 1e-5f);
    sound->nextWaterRandomSoundScale = 0.8f;
    // Starting from silence makes the result the eased target alone: 0.8 (easing) × 0.8 (factor) ×
    // 0.88 (nearness at 2.4) = 0.5632.
    sound->AudioSource_Water->volume = 0.f;
    sound->Update();
    EXPECT_NEAR(sound->AudioSource_Water->volume, 0.8f * 0.8f * (1.f - 2.4f / 20.f), 1e-5f);
}

// Wind grows with distance, the reverse of the sea: its target is factor × dist / 20. An update
// goes halfway to the target and then multiplies by 0.6, so the volume rests below the target,
// where v = 0.6 × (v + t) / 2, which gives v = 3t / 7.
TEST_F(SoundSystemTest, WindSettlesAtThreeSeventhsOfItsTarget) {
    // One step: 0.6 × (0.2 + (0.4 − 0.2) × 0.5).
    sound->nextWindRandomSoundScale = 0.8f;
    sound->AudioSource_Wind->volume = 0.2f;
    sound->updateAmbience(10.f);
    EXPECT_NEAR(sound->AudioSource_Wind->volume, 0.18f, 1e-5f);

    // A steady target of 0.7 (far from open water, factor 0.7) leaves the wind at 0.3.
    sound->nextWindRandomSoundScale = 0.7f;
    // The gap to the resting level shrinks to 0.3 of itself per update, so after 200 the 0.18 left
    // by the single step no longer matters.
    for (int i = 0; i < 200; ++i)
        sound->updateAmbience(20.f);
    EXPECT_NEAR(sound->AudioSource_Wind->volume, 0.3f, 1e-4f);
    // Right at the water the wind drops away.
    for (int i = 0; i < 200; ++i)
        sound->updateAmbience(0.f);
    EXPECT_NEAR(sound->AudioSource_Wind->volume, 0.f, 1e-4f);
}

// With no player the distance is 10 and both factors start at 0.5, so sea and wind share the
// target 0.5 × 0.5 = 0.25. The sea reaches it, while the wind rests at 3/7 of it, about 0.107. The
// 100 frames last about 1.67 s, which keeps the first random draw out of the result.
TEST_F(SoundSystemTest, WithNoPlayerTheFramesHoldTheAmbienceHalfway) {
    sound->Init();
    frames(100);  // under the two seconds of the first new factors
    EXPECT_EQ(sound->nextWaterRandomSoundScale, 0.5f);
    EXPECT_NEAR(sound->AudioSource_Water->volume, 0.25f, 1e-4f);
    EXPECT_NEAR(sound->AudioSource_Wind->volume, 0.25f * 3.f / 7.f, 1e-4f);
    // The ambience loops play from the start.
    EXPECT_TRUE(sound->AudioSource_Water->isPlaying());
    EXPECT_TRUE(sound->AudioSource_Wind->isPlaying());
    EXPECT_TRUE(sound->AudioSource_Water->loop && sound->AudioSource_Wind->loop);
}

TEST_F(SoundSystemTest, NewRandomFactorsComeEveryTwoSecondsWithinTheirRanges) {
    sound->Init();
    EXPECT_EQ(SoundSystem::Singleton, sound);
    EXPECT_TRUE(sound->IsLoaded);
    // Stopping at 1.9 s puts the later samples 0.1 s before a draw is due, so small rounding in
    // the frame times cannot move a draw into the neighbouring interval.
    frames(114);  // 1.9 s
    EXPECT_EQ(sound->nextWindRandomSoundScale, 0.5f);
    EXPECT_EQ(sound->nextWaterRandomSoundScale, 0.5f);
    float lastWind = 0.5f, lastWater = 0.5f;
    int windChanges = 0, waterChanges = 0;
    for (int interval = 0; interval < 30; ++interval) {
        frames(120);
        const float wind = sound->nextWindRandomSoundScale, water = sound->nextWaterRandomSoundScale;
        EXPECT_GE(wind, 0.1f);
        EXPECT_LE(wind, 1.f);
        EXPECT_GE(water, 0.6f);
        EXPECT_LE(water, 1.f);
        // A draw is noticed only when the value differs from the last one; two equal draws in a
        // row would count as no change and fail the totals below.
        windChanges += wind != lastWind;
        waterChanges += water != lastWater;
        lastWind = wind;
        lastWater = water;
    }
    EXPECT_EQ(windChanges, 30);
    EXPECT_EQ(waterChanges, 30);
}

// A change of ground must cut off the clip still playing instead of waiting for its end. Pitch is
// drawn per ground, 1.5 to 1.9 on wood and 1.3 to 1.5 on water, while the volume range of 0.4 to
// 0.6 is the same for both.
TEST_F(SoundSystemTest, WalkingFromWoodOntoWaterSwitchesTheStepsAtOnce) {
    sound->OnPlayerWalking(GroundType::WoodRaft, 3.5f);
    ASSERT_TRUE(steps().isPlaying());
    EXPECT_EQ(steps().clip, sound->SoundWalkingWood);
    EXPECT_GE(steps().pitch, 1.5f);
    EXPECT_LE(steps().pitch, 1.9f);
    EXPECT_GE(steps().volume, 0.4f);
    EXPECT_LE(steps().volume, 0.6f);
    EXPECT_EQ(sound->CurrentWalkingGroundType, GroundType::WoodRaft);
    const unsigned plays = steps().playCount();

    // These frames move the wood clip past its start, so the time of 0 checked below can only come
    // from a restart.
    frames(3);
    sound->OnPlayerWalking(GroundType::Water, 0.75f);
    EXPECT_EQ(steps().playCount(), plays + 1);
    EXPECT_TRUE(steps().isPlaying());
    EXPECT_EQ(steps().time(), 0.f);
    EXPECT_EQ(steps().clip, sound->SoundWalkingWater);
    EXPECT_GE(steps().pitch, 1.3f);
    EXPECT_LE(steps().pitch, 1.5f);
    EXPECT_GE(steps().volume, 0.4f);
    EXPECT_LE(steps().volume, 0.6f);
    EXPECT_EQ(sound->CurrentWalkingGroundType, GroundType::Water);
}

// OnPlayerWalking is called on every frame of a walk, so on unchanged ground it must leave a
// playing clip alone. Pitch is drawn only when the clip starts again, which is why it stays
// exactly equal during the first ten calls.
TEST_F(SoundSystemTest, StepsOnTheSameGroundRunOnAndRestartWithANewPitchWhenDone) {
    sound->OnPlayerWalking(GroundType::WoodRaft, 3.5f);
    const unsigned plays = steps().playCount();
    const float pitch = steps().pitch;
    for (int i = 0; i < 10; ++i) {
        frames(1);
        sound->OnPlayerWalking(GroundType::WoodRaft, 3.5f);
    }
    EXPECT_EQ(steps().playCount(), plays);
    EXPECT_EQ(steps().pitch, pitch);

    // This loop ends only because the steps source does not loop; a looping clip would keep the
    // test here forever.
    while (steps().isPlaying())
        frames(1);
    sound->OnPlayerWalking(GroundType::WoodRaft, 3.5f);
    EXPECT_EQ(steps().playCount(), plays + 1);
    EXPECT_NE(steps().pitch, pitch);
    EXPECT_GE(steps().pitch, 1.5f);
    EXPECT_LE(steps().pitch, 1.9f);
}

// GroundType::None silences the steps without overwriting CurrentWalkingGroundType, so a return to
// water is not treated as a change of ground.
TEST_F(SoundSystemTest, NoGroundStopsTheStepsButKeepsTheGroundRemembered) {
    sound->OnPlayerWalking(GroundType::Water, 0.75f);
    sound->OnPlayerWalking(GroundType::None, 0.f);
    EXPECT_FALSE(steps().isPlaying());
    EXPECT_EQ(sound->CurrentWalkingGroundType, GroundType::Water);
    // Back on the same ground: it was not stopped for the change, it simply starts again.
    sound->OnPlayerWalking(GroundType::Water, 0.75f);
    EXPECT_TRUE(steps().isPlaying());
    EXPECT_EQ(steps().clip, sound->SoundWalkingWater);
}

// Plants and WoodFurniture have no clip choice of their own: each counts as a change and restarts
// the source, but clip, pitch and volume stay as the wood steps left them. Two changes therefore
// add exactly two plays.
TEST_F(SoundSystemTest, OtherGroundsRestartTheCurrentClipUnchanged) {
    sound->OnPlayerWalking(GroundType::WoodRaft, 3.5f);
    const float pitch = steps().pitch, volume = steps().volume;
    const unsigned plays = steps().playCount();
    for (GroundType g : {GroundType::Plants, GroundType::WoodFurniture}) {
        sound->OnPlayerWalking(g, 3.5f);
        EXPECT_EQ(sound->CurrentWalkingGroundType, g);
    }
    EXPECT_EQ(steps().playCount(), plays + 2);
    EXPECT_TRUE(steps().isPlaying());
    EXPECT_EQ(steps().clip, sound->SoundWalkingWood);
    EXPECT_EQ(steps().pitch, pitch);
    EXPECT_EQ(steps().volume, volume);
}

// A case with a null source expects silence everywhere. The others expect exactly one one-shot on
// the named source and none elsewhere, so a sound on the wrong source fails as surely as a missing
// one.
TEST_F(SoundSystemTest, EachEffectPlaysItsClipOnItsSourceAtItsVolume) {
    struct Case {
        const char* name;
        std::function<void()> trigger;
        AudioSource* source;
        std::shared_ptr<AudioClip> clip;
        float volume;
    };
    AudioSource* fx = sound->AudioSource_PlayerFX.get();
    SoundSystem& s = *sound;
    const std::vector<Case> cases = {
        {"pickup", [&] { s.OnItemPickup(); }, fx, s.SoundPickupItem, 1.f},
        {"active item", [&] { s.OnChangedActiveItem(); }, fx, s.SoundChangedActiveItem, 1.f},
        {"rope", [&] { s.OnRopeSound(); }, fx, s.SoundRope, 1.f},
        {"throw", [&] { s.OnThrowGeneric(); }, fx, s.ThrowGeneric, 0.35f},
        {"hammer", [&] { s.OnHammerHit(); }, fx, s.HammerHit, 1.f},
        {"wood", [&] { s.OnWoodDestruction(); }, fx, s.WoodDestruction, 0.8f},
        {"gold", [&] { s.CollectPointSound(); }, s.AudioSource_NotInGame.get(), s.CollectPoint, 0.8f},
        {"landed in water", [&] { s.OnPlayerLanded(GroundType::Water); }, fx, s.SoundLandedWater, 1.f},
        {"landed on wood", [&] { s.OnPlayerLanded(GroundType::WoodRaft); }, fx, s.SoundLandedWood, 1.f},
        {"landed on nothing", [&] { s.OnPlayerLanded(GroundType::None); }, nullptr, nullptr, 0.f},
        {"landed on plants", [&] { s.OnPlayerLanded(GroundType::Plants); }, nullptr, nullptr, 0.f},
        {"stopped", [&] { s.OnPlayerStoped(); }, nullptr, nullptr, 0.f},
        {"torch", [&] { s.OnTorchSwitch(); }, nullptr, nullptr, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drainOneShots();
        c.trigger();
        int heard = 0;
        for (AudioSource* src : sources()) {
            const auto shots = src->takeOneShots();
            heard += static_cast<int>(shots.size());
            if (src != c.source) {
                EXPECT_TRUE(shots.empty()) << "on " << src->gameObject()->name;
                continue;
            }
            // This check has to be fatal, since the lines after it index the first shot.
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(shots[0].clip, c.clip);
            EXPECT_FLOAT_EQ(shots[0].volume, c.volume);
        }
        EXPECT_EQ(heard, c.source ? 1 : 0);
        // Without this, a clip that was never loaded would pass, as a null shot equals a null
        // expectation.
        if (c.source) {
            EXPECT_NE(c.clip, nullptr);
        }
    }
}

// The clip depends on a random draw from 0 to 100: 50 or less gives SharkBeat2, and 51 or more
// gives SharkBeat1.
TEST_F(SoundSystemTest, SharkBitesPickTheSecondClipUpToFiftyAndTheFirstAbove) {
    int first = 0, second = 0;
    for (int i = 0; i < 60; ++i) {
        // The generator is copied, so drawing from the probe does not advance the engine's own.
        // The forecast holds only while OnHurtFromShark makes this same draw before any other.
        Random probe = eng().random;  // the draw the system is about to make
        const int r = probe.range(0, 100);
        drainOneShots();
        sound->OnHurtFromShark();
        const auto shots = sound->AudioSource_PlayerFX->takeOneShots();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0].clip, r <= 50 ? sound->SharkBeat2 : sound->SharkBeat1) << "r = " << r;
        EXPECT_FLOAT_EQ(shots[0].volume, 0.8f);
        (shots[0].clip == sound->SharkBeat1 ? first : second)++;
    }
    // Both counts must be above zero, or the loop would have tested just one side of the
    // threshold.
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
}

}  // namespace

namespace {

// Runs the sound system inside the whole game, where scripts drive it and the dump shows its
// state.
class SoundInTheGame : public GameFixture {};

TEST_F(SoundInTheGame, TheAmbiencePlaysDriftsAndGoldChimesOnTheInterfaceSource) {
    run("frames 10\n");
    Json s = dump().at("sound");
    EXPECT_TRUE(s.at("sea").at("playing").asBool());
    EXPECT_TRUE(s.at("wind").at("playing").asBool());
    EXPECT_GT(s.at("sea").at("volume").asNumber(), 0.05);
    EXPECT_FALSE(s.at("breath").at("playing").asBool());
    const double interfaceShots = s.at("interface").at("oneShots").asNumber();

    // Five gold in one go give a single chime. The 2.5 s also carry the game past the first draw
    // at two seconds; the sea factor proves it, since its range starts at 0.6 and cannot give the
    // initial 0.5 again.
    run("gold 5\nseconds 2.5\n");
    s = dump().at("sound");
    EXPECT_EQ(s.at("interface").at("oneShots").asNumber(), interfaceShots + 1);
    // The first new drift factors have been drawn.
    EXPECT_NE(s.at("seaFactor").asNumber(), 0.5);
    EXPECT_GE(s.at("seaFactor").asNumber(), 0.6);
    EXPECT_GE(s.at("windFactor").asNumber(), 0.1);
}

}  // namespace

namespace {

// The play count is read before the move, so the later comparison shows that walking itself
// started steps.
TEST_F(SoundInTheGame, WalkingOnTheRaftPlaysWoodenSteps) {
    run("new-map Steps\nframes 30\n");
    Json s = dump().at("sound");
    const double plays = s.at("steps").at("plays").asNumber();
    run("move 0 1\nframes 20\n");
    s = dump().at("sound");
    EXPECT_EQ(s.at("ground").asString(), "WoodRaft");
    EXPECT_EQ(s.at("steps").at("clip").asString(), "SoundWalkingWood");
    EXPECT_TRUE(s.at("steps").at("playing").asBool());
    EXPECT_GT(s.at("steps").at("plays").asNumber(), plays);
    // Standing still lets the last steps play out and starts no more.
    run("move 0 0\nframes 120\n");
    s = dump().at("sound");
    EXPECT_FALSE(s.at("steps").at("playing").asBool());
}

}  // namespace

namespace {

TEST_F(SoundInTheGame, SwimmingSplashesAndAJumpLandsWithASound) {
    run("new-map Swim\nframes 30\n");
    const double fxBefore = dump().at("sound").at("fx").at("oneShots").asNumber();
    run("jump\nframes 90\n");
    EXPECT_GT(dump().at("sound").at("fx").at("oneShots").asNumber(), fxBefore);  // landed on the deck

    // Moves the player to z = 12, off the raft, and allows a second there before swimming starts,
    // so that the steps read below belong to the water.
    run("teleport 0 0.2 12\nframes 60\nmove 0 1\nframes 30\n");
    const Json s = dump().at("sound");
    EXPECT_EQ(s.at("ground").asString(), "Water");
    EXPECT_EQ(s.at("steps").at("clip").asString(), "SoundWalkingWater");
    EXPECT_TRUE(s.at("steps").at("playing").asBool());
    // The slack covers the change from float to double: 1.3f widens to about 1.29999995, which is
    // below the double 1.3.
    EXPECT_GE(s.at("steps").at("pitch").asNumber(), 1.3 - 1e-6);
    EXPECT_LE(s.at("steps").at("pitch").asNumber(), 1.5 + 1e-6);
}

}  // namespace
