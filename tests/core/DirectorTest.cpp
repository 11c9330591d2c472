// The director's start-up order, event fan-out and draw distance, on a hand-built scene.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreGameplay.h"
#include "core/ISystem.h"
#include "core/IUIController.h"
#include "core/SkyClock.h"
#include "support/EngineFixture.h"

namespace {

// One log shared by the recording systems and controllers, so the order between the two groups can
// be checked as well. It outlives a single test, which is why SetUp clears it.
std::vector<std::string> calls;

// Stands in for a game system and writes each call it gets into the log as name, dot, event.
class RecordingSystem : public ComponentT<RecordingSystem, ISystem> {
public:
    // Filled in by addSystem after the component exists, so it must be set before the director
    // starts and calls Init.
    std::string name;
    // Set to false before start-up, it leaves the system unloaded after Init, until the test
    // raises IsLoaded by hand.
    bool loadOnInit = true;
    void Init() override {
        calls.push_back(name + ".Init");
        IsLoaded = loadOnInit;
    }
    void OnUseBegin() override { calls.push_back(name + ".UseBegin"); }
    // std::to_string writes six decimals, so 0.5 is logged as 0.500000; the expected strings have
    // to match that.
    void OnUseHeld(float t) override { calls.push_back(name + ".UseHeld " + std::to_string(t)); }
    void OnUseEnd(float t) override { calls.push_back(name + ".UseEnd " + std::to_string(t)); }
    void OnRotateHeld(float t) override { calls.push_back(name + ".RotateHeld " + std::to_string(t)); }
    void OnRotateEnd(float t) override { calls.push_back(name + ".RotateEnd " + std::to_string(t)); }
};

// The counterpart for screens. It gets Init as well, but otherwise a different set of events than
// the systems.
class RecordingController : public ComponentT<RecordingController, IUIController> {
public:
    std::string name;
    void Init() override { calls.push_back(name + ".Init"); }
    void OnMapLoaded() override { calls.push_back(name + ".MapLoaded"); }
    void OnSlotRegistered() override { calls.push_back(name + ".SlotRegistered"); }
    void OnMenuOpened() override { calls.push_back(name + ".MenuOpened"); }
    void OnMenuClosed() override { calls.push_back(name + ".MenuClosed"); }
    void OnChangedActiveItem() override { calls.push_back(name + ".ChangedActiveItem"); }
};

class DirectorTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Drops what an earlier test in the same process has logged.
        calls.clear();
        eng().sky = std::make_unique<SkyClock>(0.f, 8.f);
        Scene& s = eng().scene;
        container = s.createObject("SystemsContainer");
        GameObject* camObj = s.createObject("Main Camera");
        // The director works on the engine's main camera, and the draw distance tests read its far
        // clip.
        eng().mainCamera.reset(camObj->addComponent<Camera>());
    }
    // Hangs the system under the container, so the order of these calls is the child order in
    // which the director starts the systems. Call it before startDirector, or the system misses
    // that round of Init.
    RecordingSystem* addSystem(const std::string& name) {
        GameObject* o = eng().scene.createObject(name, &container->transform());
        auto* sys = o->addComponent<RecordingSystem>();
        sys->name = name;
        return sys;
    }
    // Creates the controller outside the container. The director learns of it solely through the
    // list given to startDirector.
    RecordingController* addController(const std::string& name) {
        auto* c = eng().scene.createObject(name)->addComponent<RecordingController>();
        c->name = name;
        return c;
    }
    // Returns a director that has already started: the Init calls are in the log when this
    // returns, without a frame having run.
    CoreGameplay* startDirector(const std::vector<RecordingController*>& controllers) {
        GameObject* o = eng().scene.createObject("CoreGameplay");
        // The object stays inactive while it is wired up. On an active one the director could
        // start as soon as it is added, with no container and no controllers.
        o->setActive(false);
        auto* d = o->addComponent<CoreGameplay>();
        d->SystemsContainer.reset(container);
        for (auto* c : controllers)
            d->UIControllers.emplace_back(c);
        // This starts the director, so everything it reads at start-up has to be in place by now.
        o->setActive(true);
        return d;
    }
    // Not owned; the scene creates it in SetUp.
    GameObject* container = nullptr;
};

TEST_F(DirectorTest, StartsControllersInListOrderThenSystemsInChildOrder) {
    addSystem("Inventory");
    addSystem("Build");
    addSystem("Items");
    RecordingController* a = addController("ScreenA");
    RecordingController* b = addController("ScreenB");
    // The list order, not the creation order, decides.
    CoreGameplay* d = startDirector({b, a});
    // Controllers come first as a group, then the systems. ScreenB leads although it was created
    // second.
    EXPECT_EQ(calls, (std::vector<std::string>{"ScreenB.Init", "ScreenA.Init", "Inventory.Init", "Build.Init",
                                               "Items.Init"}));
    EXPECT_EQ(CoreGameplay::Singleton, d);
}

TEST_F(DirectorTest, FansEventsOutInOrderAndMapLoadClearsSharkSwitches) {
    addSystem("S1");
    addSystem("S2");
    // The elements of a braced list are evaluated from left to right, so C1 is created before C2.
    CoreGameplay* d = startDirector({addController("C1"), addController("C2")});
    // Leaves out the Init calls, so the comparison below covers the sent events alone.
    calls.clear();
    d->IsSharkAttackPlayerDisabled = true;
    d->IsSharkAttackRaftDisabled = true;

    d->SendToAll_OnUseBegin();
    d->SendToAll_OnUseHeld(0.5f);
    d->SendToAll_OnUseEnd(1.f);
    d->SendToAll_OnRotateHeld(0.25f);
    d->SendToAll_OnRotateEnd(0.75f);
    d->SendToAll_OnSlotRegistered();
    d->SendToAll_OnMenuOpened();
    d->SendToAll_OnMenuClosed();
    d->SendToAll_OnChangedActiveItem();
    // Checked just before the map event, to show that none of the nine events so far touches the
    // switch.
    EXPECT_TRUE(d->IsSharkAttackPlayerDisabled);
    d->SendToAll_OnMapLoaded();

    // Use and rotate events go to the systems, slot, menu, item and map events to the controllers.
    // Each event reaches both receivers before the next one is sent.
    const std::vector<std::string> expected = {
        "S1.UseBegin",           "S2.UseBegin",           "S1.UseHeld 0.500000",    "S2.UseHeld 0.500000",
        "S1.UseEnd 1.000000",    "S2.UseEnd 1.000000",    "S1.RotateHeld 0.250000", "S2.RotateHeld 0.250000",
        "S1.RotateEnd 0.750000", "S2.RotateEnd 0.750000", "C1.SlotRegistered",      "C2.SlotRegistered",
        "C1.MenuOpened",         "C2.MenuOpened",         "C1.MenuClosed",          "C2.MenuClosed",
        "C1.ChangedActiveItem",  "C2.ChangedActiveItem",  "C1.MapLoaded",           "C2.MapLoaded"};
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(d->IsSharkAttackPlayerDisabled);
    EXPECT_FALSE(d->IsSharkAttackRaftDisabled);
}

TEST_F(DirectorTest, InputReachesSystemsInTheirCurrentChildOrder) {
    addSystem("S1");
    RecordingSystem* s2 = addSystem("S2");
    CoreGameplay* d = startDirector({});
    calls.clear();
    // Moving a child moves its system in the delivery order.
    s2->gameObject()->transform().setParent(nullptr);
    // S2 returns as the last child, the place it had before, so S1, S2 is still the expected order
    // and S2 must get its input again.
    s2->gameObject()->transform().setParent(&container->transform());
    d->SendToAll_OnUseBegin();
    EXPECT_EQ(calls, (std::vector<std::string>{"S1.UseBegin", "S2.UseBegin"}));
    Destroy(s2->gameObject());
    // Gives the engine a frame to carry out the Destroy before the next event is sent.
    frames(1);
    calls.clear();
    d->SendToAll_OnUseBegin();
    EXPECT_EQ(calls, (std::vector<std::string>{"S1.UseBegin"}));
}

TEST_F(DirectorTest, ReportsAllSystemsLoadedOnlyOnceEverySystemIs) {
    addSystem("S1");
    RecordingSystem* late = addSystem("Late");
    // Has to be set before the director starts, since Init copies it into IsLoaded.
    late->loadOnInit = false;
    addSystem("S3");
    CoreGameplay* d = startDirector({});
    // Several frames pass, and one unloaded system in the middle is enough to hold the flag back.
    frames(3);
    EXPECT_FALSE(d->AreAllSystemsLoaded);
    late->IsLoaded = true;
    // The director looks again on each frame until then, so one frame is enough to notice the
    // change.
    frames(1);
    EXPECT_TRUE(d->AreAllSystemsLoaded);
    // Polling has stopped: a system dropping its flag later changes nothing.
    late->IsLoaded = false;
    frames(1);
    EXPECT_TRUE(d->AreAllSystemsLoaded);
}

TEST_F(DirectorTest, DrawDistanceMapsTheSliderOntoTheFarClip) {
    CoreGameplay* d = startDirector({});
    // No stored value: the farthest view.
    EXPECT_FLOAT_EQ(eng().mainCamera->farClip, 512.f);
    // The far clip runs in a straight line from 15 to 512: slider 0.5 gives 15 + 0.5 * 497 =
    // 263.5.
    const struct { float slider, farClip; } cases[] = {{0.f, 15.f}, {1.f, 512.f}, {0.5f, 263.5f}};
    for (auto c : cases) {
        d->SetDrawDistance(c.slider);
        // The stored value is the slider turned round, 1 - slider. That is why a missing value,
        // read as 0, means the farthest view.
        EXPECT_FLOAT_EQ(eng().prefs.getFloat("draw_distance"), 1.f - c.slider);
        // The getter hands back the stored form, so slider 0 comes back as 1.
        EXPECT_FLOAT_EQ(d->GetDrawDistance(), 1.f - c.slider);
        EXPECT_FLOAT_EQ(eng().mainCamera->farClip, c.farClip) << "slider " << c.slider;
    }
}

TEST_F(DirectorTest, StoredDrawDistanceIsAppliedAtStartUp) {
    // Stored before the director exists, so that start-up has to pick it up. 1 corresponds to
    // slider 0, the nearest far clip.
    eng().prefs.setFloat("draw_distance", 1.f);
    startDirector({});
    EXPECT_FLOAT_EQ(eng().mainCamera->farClip, 15.f);
}

TEST_F(DirectorTest, HostVisibilityStopsAndRestartsFrameTime) {
    CoreGameplay* d = startDirector({});
    // A hidden host sets the time scale to 0, which stops scaled time; showing it again has to
    // restore exactly 1.
    d->OnHostVisibilityChanged(false);
    EXPECT_EQ(eng().time.timeScale, 0.f);
    d->OnHostVisibilityChanged(true);
    EXPECT_EQ(eng().time.timeScale, 1.f);
}

TEST_F(DirectorTest, GuiScaleFirstTimeFlagFlipsOnce) {
    CoreGameplay* d = startDirector({});
    // With nothing stored the answer is true; the call below stores 1, and from then on it is
    // false.
    EXPECT_TRUE(d->IsUsingGUIScaleFirstTime());
    d->SetUsingGUISCaleFirstTime();
    EXPECT_FALSE(d->IsUsingGUIScaleFirstTime());
    EXPECT_EQ(eng().prefs.getInt("guiscale_first_time"), 1);
}

}  // namespace
