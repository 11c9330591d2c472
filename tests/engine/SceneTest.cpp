/*
 * Checks the object tree, component life cycle and draw list by stepping an engine frame by frame,
 * and the comparison of tags on its own. Probe components write their calls into a journal, and
 * the expected journals spell out the frame: waiting Starts, then Updates, then LateUpdates, with
 * destruction at the end. Objects in the template scene stay asleep until they are copied into the
 * live one. The draw list tests then follow renderers as they are switched on, switched off and
 * destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/EngineFixture.h"

namespace {

// Records the order of frame calls into a shared journal.
struct Probe : ComponentT<Probe> {
    // Null until a test sets it, so calls made inside addComponent, such as Awake on an active
    // object, go unrecorded.
    std::vector<std::string>* journal = nullptr;
    std::string id;
    Ref<GameObject> target;  // aims into the template; must be remapped to the copy
    // Counts even without a journal, for tests that only need to know whether a frame reached the
    // probe.
    int updates = 0;
    void say(const std::string& what) {
        if (journal) journal->push_back(id + ":" + what);
    }
    void Awake() override { say("Awake"); }
    void OnEnable() override { say("OnEnable"); }
    void OnDisable() override { say("OnDisable"); }
    void Start() override { say("Start"); }
    void Update() override {
        ++updates;
        say("Update");
    }
    void LateUpdate() override { say("LateUpdate"); }
    void OnDestroy() override { say("OnDestroy"); }
    // A component has to hand over each of its references here, or its copy would go on pointing
    // into the template.
    void remapRefs(const RefRemap& m) override { m.remap(target); }
};

struct Other : ComponentT<Other> {
    // Differs from the values the tests set, so a copy that lost its value would show 7.
    int value = 7;
};

// The journal outlives the engine, whose teardown still calls OnDisable/OnDestroy.
class SceneTest : public EngineFixture {
protected:
    std::vector<std::string> j;
};

TEST_F(SceneTest, InstantiateDeepCopiesTreeWithComponentsNamesAndInternalRefs) {
    Scene& tpl = eng().templates;
    GameObject* root = tpl.createObject("pfb_thing");
    root->tag = "Items";
    root->setLayer(11);
    GameObject* child = tpl.createObject("net", &root->transform());
    // Under a copy placed at (5, 0, 0) this offset gives the world position (5, 1, 0), whose x and
    // y are checked below.
    child->transform().setLocalPosition({0, 1, 0});
    GameObject* grand = tpl.createObject("deep", &child->transform());
    // The object's own switch must be copied too, not reset to active.
    grand->setActive(false);
    auto* p = root->addComponent<Probe>();
    p->id = "tpl";
    p->target.reset(child);
    child->addComponent<Other>()->value = 42;

    std::vector<std::string>& journal = j;
    // The pointer and the id are copied with the probe, so the copy writes to this same journal
    // and still signs as tpl.
    p->journal = &journal;
    EXPECT_TRUE(journal.empty()) << "templates never wake";

    GameObject* copy = eng().scene.instantiate(*root, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy->name, "pfb_thing");
    EXPECT_EQ(copy->tag, "Items");
    EXPECT_EQ(copy->layer(), 11);
    ASSERT_EQ(copy->transform().childCount(), 1);
    GameObject* net = copy->transform().child(0)->gameObject();
    EXPECT_EQ(net->name, "net");
    EXPECT_NE(net, child);
    EXPECT_EQ(net->getComponent<Other>()->value, 42);
    EXPECT_FLOAT_EQ(net->transform().position().x, 5.f);
    EXPECT_FLOAT_EQ(net->transform().position().y, 1.f);
    // find takes a path of names and reaches inactive objects as well.
    GameObject* deep = copy->transform().find("net/deep")->gameObject();
    EXPECT_FALSE(deep->activeSelf());
    auto* cp = copy->getComponent<Probe>();
    ASSERT_NE(cp, p);
    EXPECT_EQ(cp->target.get(), net) << "a reference into the template points at the copy";
    // Both entries come from the copy. They also show that its fields are filled in before Awake
    // runs, since a null journal would have recorded nothing.
    EXPECT_EQ(journal, (std::vector<std::string>{"tpl:Awake", "tpl:OnEnable"}));
}

TEST_F(SceneTest, StartRunsBeforeFirstUpdateAndLateUpdateAfterAllUpdates) {
    for (const char* id : {"a", "b"}) {
        auto* p = eng().scene.createObject(id)->addComponent<Probe>();
        p->id = id;
        p->journal = &j;
    }
    j.clear();
    eng().step(0.016f);
    // The calls are grouped by phase across all objects, not object by object.
    EXPECT_EQ(j, (std::vector<std::string>{"a:Start", "b:Start", "a:Update", "b:Update", "a:LateUpdate",
                                           "b:LateUpdate"}));
}

TEST_F(SceneTest, ComponentCreatedDuringUpdateStartsNextFrame) {
    struct Spawner : ComponentT<Spawner> {
        std::vector<std::string>* j = nullptr;
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            // Awake runs inside addComponent, before the journal is set, which is why the expected
            // list begins with Start.
            auto* p = gameObject()->scene()->createObject("late")->addComponent<Probe>();
            p->id = "late";
            p->journal = j;
        }
    };
    eng().scene.createObject("s")->addComponent<Spawner>()->j = &j;
    // The spawner was there before the step, so it gets its Update in this one and makes the probe
    // halfway through the frame.
    eng().step(0.016f);
    EXPECT_TRUE(j.empty()) << "no Start or Update in the frame it was made";
    eng().step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"late:Start", "late:Update", "late:LateUpdate"}));
}

TEST_F(SceneTest, InactiveObjectsGetNoFrameCallsAndWakeOnActivation) {
    GameObject* parent = eng().scene.createObject("parent");
    parent->setActive(false);
    GameObject* kid = eng().scene.createObject("kid", &parent->transform());
    auto* p = kid->addComponent<Probe>();
    p->id = "kid";
    // The kid sleeps under its inactive parent, so the journal is in place before Awake and this
    // time records it.
    p->journal = &j;
    eng().step(0.016f);
    EXPECT_TRUE(j.empty());
    // The kid's own switch is still on; the parent alone makes it inactive.
    EXPECT_FALSE(kid->activeInHierarchy());
    // The search skips inactive objects unless the second argument is true.
    EXPECT_EQ(eng().scene.find("kid"), nullptr);
    EXPECT_EQ(eng().scene.find("kid", true), kid);
    parent->setActive(true);
    eng().step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"kid:Awake", "kid:OnEnable", "kid:Start", "kid:Update",
                                           "kid:LateUpdate"}));
    j.clear();
    // Only the component is switched off, not its object, and that alone stops its frame calls.
    p->setEnabled(false);
    eng().step(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"kid:OnDisable"}));
}

TEST_F(SceneTest, MovingASubtreeUnderAnInactiveParentStopsItsUpdatesUntilMovedBack) {
    // The active state is kept per object, so a move between parents must reach every
    // descendant, and a deactivation above a moved subtree too.
    GameObject* off = eng().scene.createObject("off");
    off->setActive(false);
    GameObject* on = eng().scene.createObject("on");
    GameObject* mid = eng().scene.createObject("mid", &on->transform());
    GameObject* leaf = eng().scene.createObject("leaf", &mid->transform());
    auto* p = leaf->addComponent<Probe>();
    // Gives the probe its Start and first Update, so the rows below begin from a count of 1.
    eng().step(0.016f);
    ASSERT_EQ(p->updates, 1);
    // Each row acts on the state left by the rows before it, so their order matters. For example,
    // mid stays off as a root only because the row before switched it off: losing its parent does
    // not switch an object on.
    const struct {
        const char* what;
        std::function<void()> act;
        bool active;
    } steps[] = {
        {"under the inactive root", [&] { mid->transform().setParent(&off->transform()); }, false},
        {"the root switched on", [&] { off->setActive(true); }, true},
        {"the root switched off again", [&] { off->setActive(false); }, false},
        {"back under the active root", [&] { mid->transform().setParent(&on->transform()); }, true},
        {"the middle one off", [&] { mid->setActive(false); }, false},
        {"made a root itself, still off", [&] { mid->transform().setParent(nullptr); }, false},
        {"the middle one on", [&] { mid->setActive(true); }, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Comparing with the count just before the step tests each row by itself: one more Update
        // when active, none when not.
        const int before = p->updates;
        eng().step(0.016f);
        EXPECT_EQ(leaf->activeInHierarchy(), s.active);
        EXPECT_EQ(p->isActiveAndEnabled(), s.active);
        EXPECT_EQ(p->updates, before + (s.active ? 1 : 0));
    }
}

TEST_F(SceneTest, DestroyTakesEffectAtFrameEndRunsOnDestroyTakesChildrenAndEmptiesRefs) {
    GameObject* a = eng().scene.createObject("a");
    GameObject* b = eng().scene.createObject("b", &a->transform());
    auto* pa = a->addComponent<Probe>();
    pa->id = "a";
    pa->journal = &j;
    auto* pb = b->addComponent<Probe>();
    pb->id = "b";
    pb->journal = &j;
    // Nothing destroys b directly. It goes only because its parent does, and the references to it
    // and to its probe must empty all the same.
    Ref<GameObject> ra(a), rb(b);
    Ref<Probe> rpb(pb);
    eng().step(0.016f);

    struct Killer : ComponentT<Killer> {
        // Held as a Ref so that it reads as empty once the object is gone, and later Updates then
        // do nothing.
        Ref<GameObject> victim;
        void Update() override {
            if (victim) gameObject()->scene()->destroy(victim.get());
        }
    };
    eng().scene.createObject("k")->addComponent<Killer>()->victim = ra;
    j.clear();
    eng().step(0.016f);  // Killer starts
    eng().step(0.016f);  // Killer destroys a during Update; a still gets its LateUpdate
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
    EXPECT_FALSE(rpb);
    // Passing true rules out that b is merely inactive.
    EXPECT_EQ(eng().scene.find("b", true), nullptr);
    // Looks only for presence, so the order in which parent and child are destroyed is left open.
    const auto has = [&](const std::string& s) { return std::find(j.begin(), j.end(), s) != j.end(); };
    EXPECT_TRUE(has("a:OnDestroy"));
    EXPECT_TRUE(has("b:OnDestroy"));
    EXPECT_TRUE(has("a:LateUpdate")) << "destruction waits for the end of the frame";
}

TEST_F(SceneTest, DestroyingOneComponentKeepsTheObject) {
    GameObject* o = eng().scene.createObject("o");
    auto* other = o->addComponent<Other>();
    Ref<Other> r(other);
    eng().scene.destroy(other);
    EXPECT_EQ(o->getComponent<Other>(), nullptr) << "a component on its way out is not found";
    // Until the frame ends the component is only marked; this step removes it and must leave its
    // object in place.
    eng().step(0.016f);
    EXPECT_FALSE(r);
    EXPECT_EQ(eng().scene.find("o"), o);
}

TEST_F(SceneTest, FindsByNameTagAndComponentInParentAndChildren) {
    GameObject* root = eng().scene.createObject("root");
    GameObject* mid = eng().scene.createObject("mid", &root->transform());
    GameObject* leaf = eng().scene.createObject("leaf", &mid->transform());
    leaf->tag = "BuildableGround";
    // The middle object gets no component of its own, so a search from it must give 1 going up and
    // 3 going down.
    root->addComponent<Other>()->value = 1;
    leaf->addComponent<Other>()->value = 3;
    EXPECT_EQ(eng().scene.findWithTag("BuildableGround"), leaf);
    EXPECT_EQ(eng().scene.findAllWithTag("BuildableGround").size(), 1u);
    EXPECT_EQ(mid->getComponentInParent<Other>()->value, 1);
    EXPECT_EQ(mid->getComponentInChildren<Other>()->value, 3);
    // Two, because the object where the search starts counts as well.
    EXPECT_EQ(root->getComponentsInChildren<Other>().size(), 2u);
    // findDeep takes a bare name and looks below the direct children; leaf is a grandchild of
    // root.
    EXPECT_EQ(root->transform().findDeep("leaf"), &leaf->transform());
    leaf->setActive(false);
    // An inactive child is passed over unless true is given.
    EXPECT_EQ(mid->getComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(mid->getComponentInChildren<Other>(true)->value, 3);
    EXPECT_EQ(eng().scene.findObjectsOfType<Other>().size(), 1u);
}

}  // namespace

namespace {
class DrawListTest : public EngineFixture {};
}  // namespace

// The renderer walks the draw list every frame: it must hold exactly the enabled renderers, in the
// order they were enabled, however many come and go (holes are squeezed out along the way).
TEST_F(DrawListTest, HoldsTheEnabledRenderersInEnableOrderThroughManyRemovals) {
    std::vector<MeshRenderer*> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(eng().scene.createObject("r" + std::to_string(i))->addComponent<MeshRenderer>());
    frames(1);
    // Of 300 renderers this switches off 200. Destroying number 3 leaves 99 of the other 100, and
    // number 1 coming back makes 100 in the expected list.
    for (int i = 0; i < 300; ++i)
        if (i % 3 != 0) all[static_cast<size_t>(i)]->gameObject()->setActive(false);
    Destroy(all[3]->gameObject());
    // Runs the frame end, where the destruction happens. The pointer all[3] must not be followed
    // after this, and the expected list skips it by index.
    frames(1);
    all[1]->gameObject()->setActive(true);  // back in, at the end
    std::vector<MeshRenderer*> listed;
    // A renderer that leaves turns its slot into null until the holes are squeezed out, so whoever
    // walks the list has to skip nulls.
    for (MeshRenderer* r : eng().render.renderers)
        if (r) listed.push_back(r);
    std::vector<MeshRenderer*> expected;
    for (int i = 0; i < 300; ++i)
        if (i % 3 == 0 && i != 3) expected.push_back(all[static_cast<size_t>(i)]);
    expected.push_back(all[1]);
    EXPECT_EQ(listed, expected);
    // Without squeezing there would be 301 slots, the first 300 and one more for the renderer that
    // came back. The bound leaves room for some holes beside the 100 live entries.
    EXPECT_LT(eng().render.renderers.size(), 200u) << "the holes were never squeezed out";
}

// The list holds plain pointers, so a renderer must join its own engine's list, whichever engine
// is current, and leave that list when it goes.
TEST_F(DrawListTest, RenderersJoinAndLeaveTheirOwnEnginesListWhicheverIsCurrent) {
    Engine other{Engine::Options{}};  // now the current one
    MeshRenderer* mine = eng().scene.createObject("mine")->addComponent<MeshRenderer>();
    MeshRenderer* theirs = other.scene.createObject("theirs")->addComponent<MeshRenderer>();
    EXPECT_EQ(eng().render.renderers, std::vector<MeshRenderer*>{mine});
    EXPECT_EQ(other.render.renderers, std::vector<MeshRenderer*>{theirs});
    // Names the scene directly, as the other engine is current, and flushes by hand so that no
    // frame has to run.
    eng().scene.destroy(mine->gameObject());
    eng().scene.flushDestroys();
    // Either an emptied list or a null slot will do; what must not remain is the pointer itself.
    for (MeshRenderer* r : eng().render.renderers)
        EXPECT_EQ(r, nullptr);
    EXPECT_EQ(other.render.renderers, std::vector<MeshRenderer*>{theirs});
}

// A tag is a pointer to one shared copy of its name, whatever it was made from, and compares like
// that name; no tag is the empty name.
TEST(TagTest, ComparesLikeTheNameItHolds) {
    // The temporary string is gone once its tag is built, so owned must refer to a lasting copy of
    // the name.
    const Tag literal = "Items", owned = std::string("Items"), viewed = std::string_view("Items"), none;
    EXPECT_TRUE(literal == owned && owned == viewed);
    EXPECT_EQ(literal.str(), "Items");
    // Near misses: one letter short, one character more, other case, and empty.
    for (const char* other : {"Item", "Items2", "items", ""})
        EXPECT_NE(literal, other) << other;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none, "");
    // A tag made from empty text must equal one made from nothing, so code can test for no tag in
    // either way.
    EXPECT_EQ(Tag(""), none);
    EXPECT_NE(none, "Items");
    EXPECT_NE(none, literal);
}
