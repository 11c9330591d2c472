#include "content/GameScene.h"

#include "content/BuildContent.h"
#include "content/CoreContent.h"
#include "content/DevicesContent.h"
#include "content/EnvironmentContent.h"
#include "content/FurnitureContent.h"
#include "content/HookContent.h"
#include "content/InventoryScreenContent.h"
#include "content/ItemContent.h"
#include "content/MapContent.h"
#include "content/MovementContent.h"
#include "content/NetworkContent.h"
#include "content/PlayerContent.h"
#include "content/ScreensContent.h"
#include "content/SharkContent.h"
#include "content/SoundContent.h"
#include "content/WorldContent.h"
#include "core/CoreGameplay.h"
#include "engine/Engine.h"
#include "engine/LaunchOptions.h"
#include "screens/UIGamePlayMain.h"
#include "screens/UIInventory.h"

// The scene, as an editor would lay it out. Each area adds its lines in the marked places; the
// order of the lines is the order the game relies on.
void buildGameScene(Engine& engine, const LaunchOptions& options) {
    Scene& s = engine.scene;

    // 1. Outside services: the sky clock and the game services.
    installCoreServices(engine);
    installHostBridge(engine);  // the desktop host: adverts granted at once, GameExit

    // 2. Object templates (engine.templates), one line per area.
    buildItemTemplates(engine);
    buildDeviceTemplates(engine);     // purifier, cooker, seed box (and its potato plant)
    buildFurnitureTemplates(engine);  // palm box, chest, bed, table, bench, chair, standing torch

    // 3. The main camera (its far clip follows the draw-distance option).
    GameObject* cam = s.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition({0, 1.6f, -4});
    engine.mainCamera.reset(cam->addComponent<Camera>());

    // 4. Screen controllers. The director initialises and notifies them in the order of the
    //    UIControllers list below, before any system.
    UIGamePlayMain* gamePlayScreen = buildGamePlayScreen(engine);
    // The device labels (DeviceLabel) on its two 3D label templates.
    setupDeviceLabelTemplates(gamePlayScreen);
    UIInventory* inventoryScreen = buildInventoryScreens(engine);  // and the new-item column

    // 5. The systems container. Children are initialised and receive input in this order.
    //    Rules: InventorySystem before BuildSystem (the build preview asks the inventory for
    //    its tint); BuildSystem before ItemSystem (debris spawns inside the raft's bounds).
    Transform* systems = createSystemsContainer(engine);
    addCoreSystems(engine, systems);         // MainSystem, DataSystem, ScoreSystem
    addInventorySystems(engine, systems);    // InventorySystem, CraftSystem
    addBuildSystem(engine, systems);         // BuildSystem (and the raft element templates)
    addItemSystem(engine, systems);          // ItemSystem
    addPlayerSystems(engine, systems);       // PlayerLifeFunctionsSystem, PlayerSystem
    buildHookAndRod(engine, systems);        // HookAndRod on the PlayerSystem object, the fishing float
    addMapSystem(engine, systems);           // MapSystem (and the map pictures keeper)
    buildSoundSystem(engine, systems);       // SoundSystem
    addEnvironmentSystems(engine, systems);  // WeatherSystem
    addNetworkManager(engine);  // NetworkManager, beside the container (gone unless shared games are on)

    // 6. The world: sea, sky, environment objects.
    buildWorld(engine);                // WaterPlane, WaterProDaytime (the water quality variants)
    buildEnvironment(engine);          // Daytime (sky and water by hour), AutoQualityChooser
    buildPlayerBody(engine, options);  // Player (mover, movement), GroundCollisionPlane, Controls
    buildShark(engine);                // Shark (from pfb_shark): steering, bites, its model and colliders

    // 7. The director comes last: waking it runs the start-up over everything above.
    CoreGameplay* director = createDirector(engine, systems);
    setupMapDirector(engine, director);              // built-in map key, image streamer, built-in maps window
    setupGamePlayScreens(engine, gamePlayScreen);    // shop, daily rewards, option lists, water setups
    setupInventoryScreens(engine, inventoryScreen);  // number keys pick quick-bar slots
    director->UIControllers.emplace_back(gamePlayScreen);
    director->UIControllers.emplace_back(inventoryScreen);
    startDirector(director);
}
