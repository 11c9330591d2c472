#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/SceneSingleton.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Timers.h"
#include "formats/map/Scramble.h"

class GameObject;
class ISkyClock;
class ISystem;
class IUIController;
class ImageStreamer;

// The director: starts every screen controller and system in the scene's order, and is the one
// place through which use/rotate input reaches the systems and interface events reach the
// screens. Start-up runs when the component wakes, so the scene sets UIControllers and
// SystemsContainer on an inactive object and then activates it.
class CoreGameplay : public ComponentT<CoreGameplay>, public SceneSingleton<CoreGameplay> {
public:
    // Scene data.
    std::vector<Ref<IUIController>> UIControllers;  // order of Init and of notification
    Ref<GameObject> SystemsContainer;               // each child carries one ISystem, in order
    Ref<ImageStreamer> imageStreamer;

    bool AreAllSystemsLoaded = false;
    bool bIsPlayingFirstTime = false;
    // Bought in the gold shop for a minute each; a map load clears both.
    bool IsSharkAttackPlayerDisabled = false;
    bool IsSharkAttackRaftDisabled = false;

    ~CoreGameplay() override;
    void Awake() override;
    void Start() override;
    void Update() override;

    // Interface events, to every controller in list order.
    void SendToAll_OnMapLoaded();
    void SendToAll_OnSlotRegistered();
    void SendToAll_OnMenuOpened();
    void SendToAll_OnMenuClosed();
    void SendToAll_OnChangedActiveItem();
    // Input events, to the system of every container child in child order.
    void SendToAll_OnUseBegin();
    void SendToAll_OnUseHeld(float holdTime);
    void SendToAll_OnUseEnd(float holdTime);
    void SendToAll_OnRotateHeld(float holdTime);
    void SendToAll_OnRotateEnd(float holdTime);

    float GetDrawDistance() const;
    // frac is the options slider; the store keeps 1 - frac.
    void SetDrawDistance(float frac);
    void UpdateDrawDistance();
    // Far clip for a stored draw distance d: slider 0 sees 15 units, slider 1 (d = 0) 512.
    static float FarClipForStoredDrawDistance(float d);

    void SaveTime();
    void ChangeTimeFromSave();

    bool IsNotPlayingFirstTime() const;
    void SetIsPlayingFirstTime();
    bool IsNotUsingSensvFirstTime() const;
    void SetIsUsingSensvFirstTime();
    bool IsUsingGUIScaleFirstTime() const;
    void SetUsingGUISCaleFirstTime();

    void OnHostVisibilityChanged(bool isGameShown);

    // The sky's time-of-day clock (the engine's), whose hour the director saves and restores.
    ISkyClock* timeofdaymanager() const;

    // Scene data: the key the built-in map assets are scrambled with (persistence's
    // BuiltInMapInstaller installs them with it).
    MapAssetKey mapAssetKey{};

    TimerId saveTimeTimer = 0;

private:
    // The systems in container order, looked up at the time of the call.
    template <class F>
    void forEachSystem(F&& f);
    template <class F>
    void forEachController(F&& f);
};
