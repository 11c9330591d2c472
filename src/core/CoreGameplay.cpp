/*
 * Starts the screen controllers and systems and looks after the settings the whole game shares:
 * the saved hour, the draw distance and the first-run marks. Awake settles the preferences and the
 * clock, then runs Init on the controllers and after them on the systems. Update polls until every
 * system reports loaded, while a repeating timer stores the hour. Later events reach controllers
 * and systems through two templates that work on copies of the lists.
 */
#include "core/CoreGameplay.h"

#include "core/ISystem.h"
#include "core/IUIController.h"
#include "engine/Engine.h"

namespace {

// The sensitivity a fresh install starts with (the options slider's value).
constexpr float kDefaultSensivity = 0.35f;
// Nearest and farthest far-clip distances the draw-distance option reaches.
constexpr float kMinFarClip = 15.f;
// The span above kMinFarClip, not the farthest distance itself: 15 + 497 = 512.
constexpr float kFarClipRange = 497.f;
constexpr float kSaveTimeInterval = 15.f;
}  // namespace

CoreGameplay::~CoreGameplay() = default;

ISkyClock* CoreGameplay::timeofdaymanager() const {
    return engine().sky.get();
}

void CoreGameplay::Awake() {
    // The engine runs at the platform's own frame rate; the game sets no cap of its own.
    Prefs& prefs = engine().prefs;

    // Despite the key's name, 1 means the game has been started before, so the saved hour is
    // restored. Otherwise the mark is set and the clock's current hour is written, which gives the
    // next start an hour to restore.
    if (prefs.getInt("is_playing_first_time") == 1) {
        ChangeTimeFromSave();
    } else {
        SetIsPlayingFirstTime();
        prefs.setFloat("sensivity", kDefaultSensivity);
        SaveTime();
    }
    // This mark is separate from the one above: a store that has the first but not this one gets
    // its sensitivity replaced by the default, once.
    if (prefs.getInt("sensiv_first_time") != 1) {
        prefs.setFloat("sensivity", kDefaultSensivity);
        SetIsUsingSensvFirstTime();
    }

    AreAllSystemsLoaded = false;
    // Set before the Init calls below, so that they can already reach the director through
    // Singleton.
    Singleton = this;

    for (auto& c : UIControllers)
        if (c) c->Init();
    if (GameObject* container = SystemsContainer.get()) {
        // Copy first: an Init may add objects to the scene.
        std::vector<Transform*> children = container->transform().children();
        for (Transform* ch : children) {
            if (ISystem* sys = ch->gameObject()->getComponent<ISystem>())
                sys->Init();
            else
                debugLog().error("SystemsContainer child " + ch->gameObject()->name + " carries no system");
        }
    }
    UpdateDrawDistance();
}

void CoreGameplay::Start() {
    saveTimeTimer = engine().timers.invokeRepeating(
        kSaveTimeInterval, kSaveTimeInterval, [this] { SaveTime(); }, this);
}

// The first child that has no system or is not loaded ends the scan until the next frame, so a
// child without a system holds the flag at false while it stays in the container. An empty
// container passes at once.
void CoreGameplay::Update() {
    if (AreAllSystemsLoaded) return;
    GameObject* container = SystemsContainer.get();
    if (!container) return;
    for (Transform* ch : container->transform().children()) {
        ISystem* s = ch->gameObject()->getComponent<ISystem>();
        if (!s || !s->IsLoaded) return;
    }
    AreAllSystemsLoaded = true;
}

template <class F>
void CoreGameplay::forEachController(F&& f) {
    // A copy, so that a receiver that changes the list cannot disturb this round.
    std::vector<Ref<IUIController>> list = UIControllers;
    for (auto& c : list)
        if (IUIController* p = c.get()) f(*p);
}

template <class F>
void CoreGameplay::forEachSystem(F&& f) {
    GameObject* container = SystemsContainer.get();
    if (!container) return;
    std::vector<Transform*> children = container->transform().children();
    // Every system is looked up before the first call and held as a Ref that is tested again at
    // its turn. A child added by a receiver therefore waits for the next event, and a child
    // without a system is skipped.
    std::vector<Ref<ISystem>> systems;
    systems.reserve(children.size());
    for (Transform* ch : children)
        systems.emplace_back(ch->gameObject()->getComponent<ISystem>());
    for (auto& s : systems)
        if (ISystem* p = s.get()) f(*p);
}

void CoreGameplay::SendToAll_OnMapLoaded() {
    forEachController([](IUIController& c) { c.OnMapLoaded(); });
    // Cleared after the controllers have run, so during OnMapLoaded they still see the old flags,
    // and a flag set there does not survive the load.
    IsSharkAttackPlayerDisabled = false;
    IsSharkAttackRaftDisabled = false;
}

void CoreGameplay::SendToAll_OnSlotRegistered() {
    forEachController([](IUIController& c) { c.OnSlotRegistered(); });
}

void CoreGameplay::SendToAll_OnMenuOpened() {
    forEachController([](IUIController& c) { c.OnMenuOpened(); });
}

void CoreGameplay::SendToAll_OnMenuClosed() {
    forEachController([](IUIController& c) { c.OnMenuClosed(); });
}

void CoreGameplay::SendToAll_OnChangedActiveItem() {
    forEachController([](IUIController& c) { c.OnChangedActiveItem(); });
}

void CoreGameplay::SendToAll_OnUseBegin() {
    forEachSystem([](ISystem& s) { s.OnUseBegin(); });
}

void CoreGameplay::SendToAll_OnUseHeld(float holdTime) {
    forEachSystem([holdTime](ISystem& s) { s.OnUseHeld(holdTime); });
}

void CoreGameplay::SendToAll_OnUseEnd(float holdTime) {
    forEachSystem([holdTime](ISystem& s) { s.OnUseEnd(holdTime); });
}

void CoreGameplay::SendToAll_OnRotateHeld(float holdTime) {
    forEachSystem([holdTime](ISystem& s) { s.OnRotateHeld(holdTime); });
}

void CoreGameplay::SendToAll_OnRotateEnd(float holdTime) {
    forEachSystem([holdTime](ISystem& s) { s.OnRotateEnd(holdTime); });
}

float CoreGameplay::GetDrawDistance() const {
    return engine().prefs.getFloat("draw_distance");
}

// A slider at 0.75 is stored as 0.25, and the far clip becomes 0.75 * 497 + 15 = 387.75.
void CoreGameplay::SetDrawDistance(float frac) {
    engine().prefs.setFloat("draw_distance", 1.f - frac);
    UpdateDrawDistance();
}

// There is no clamp: a d outside 0..1 gives a distance outside 15..512.
float CoreGameplay::FarClipForStoredDrawDistance(float d) {
    return (1.f - d) * kFarClipRange + kMinFarClip;
}

// With no main camera the stored value is kept but not applied, so this has to be called again
// once there is one.
void CoreGameplay::UpdateDrawDistance() {
    if (Camera* cam = engine().mainCamera.get())
        cam->farClip = FarClipForStoredDrawDistance(GetDrawDistance());
}

// Without a sky clock nothing is written and the hour stored earlier stays.
void CoreGameplay::SaveTime() {
    if (ISkyClock* s = timeofdaymanager()) engine().prefs.setFloat("game_time", s->hour());
}

void CoreGameplay::ChangeTimeFromSave() {
    if (ISkyClock* s = timeofdaymanager()) s->setHour(engine().prefs.getFloat("game_time"));
}

// Awake sets the mark on the very first start, so after Awake this is true even during that first
// run; bIsPlayingFirstTime is what tells that run apart.
bool CoreGameplay::IsNotPlayingFirstTime() const {
    return engine().prefs.getInt("is_playing_first_time") == 1;
}

void CoreGameplay::SetIsPlayingFirstTime() {
    engine().prefs.setInt("is_playing_first_time", 1);
    bIsPlayingFirstTime = true;
}

bool CoreGameplay::IsNotUsingSensvFirstTime() const {
    return engine().prefs.getInt("sensiv_first_time") == 1;
}

void CoreGameplay::SetIsUsingSensvFirstTime() {
    engine().prefs.setInt("sensiv_first_time", 1);
}

// Opposite in sense to the two checks above: true while the mark is still 0, and false once
// SetUsingGUISCaleFirstTime has stored 1.
bool CoreGameplay::IsUsingGUIScaleFirstTime() const {
    return engine().prefs.getInt("guiscale_first_time") == 0;
}

void CoreGameplay::SetUsingGUISCaleFirstTime() {
    engine().prefs.setInt("guiscale_first_time", 1);
}

// Showing the game sets the scale to 1 whatever it was before hiding, so a slowed or stopped time
// scale is not brought back.
void CoreGameplay::OnHostVisibilityChanged(bool isGameShown) {
    engine().time.timeScale = isGameShown ? 1.f : 0.f;
}

// ---- Built-in maps installer ----
