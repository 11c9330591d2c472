#include "content/CoreContent.h"

#include "core/CoreGameplay.h"
#include "core/DataSystem.h"
#include "core/MainSystem.h"
#include "core/SkyClock.h"
#include "engine/DesktopGameServices.h"
#include "engine/Engine.h"
#include "environment/Daytime.h"
#include "score/ScoreSystem.h"
#include "screens/UIGamePlayMain.h"

namespace {
// Twenty minutes of play for a whole day: long enough for a night to matter, short enough that a
// session sees one.
constexpr float kDayLengthSeconds = 1200.f;
// A fresh install wakes up in the morning light.
constexpr float kStartHour = 8.f;
// The screens are laid out for this resolution (before the player's interface scale).
constexpr float kReferenceWidth = 800.f;
constexpr float kReferenceHeight = 600.f;
}  // namespace

void installCoreServices(Engine& engine) {
    if (!engine.sky) {
        auto sky = std::make_unique<SkyClock>(kDayLengthSeconds, kStartHour, &engine.render);
        // The game menu stops the day as it stops everything else the player waits on.
        sky->standsStill = &Daytime::DayStandsStill;
        engine.sky = std::move(sky);
    }
    if (!engine.gameServices) {
        const std::string path = engine.paths.dataDir.empty() ? "" : engine.paths.data("achievements.json");
        engine.gameServices = std::make_unique<DesktopGameServices>(path, &engine.log);
    }
}

Transform* createSystemsContainer(Engine& engine) {
    return &engine.scene.createObject("SystemsContainer")->transform();
}

UIGamePlayMain* buildGamePlayScreen(Engine& engine) {
    Scene& s = engine.scene;
    GameObject* canvas = s.createObject("Canvas");
    GameObject* screen = s.createObject("UIGamePlayMain", &canvas->transform());
    UIGamePlayMain* ui = screen->addComponent<UIGamePlayMain>();
    ui->CanvasScalerForCanvas1.referenceResolution = {kReferenceWidth, kReferenceHeight};

    // The 3D label templates sit inactive under their own parent; copies go beside them.
    GameObject* labels = s.createObject("Labels3D", &canvas->transform());
    GameObject* button = s.createObject("PrefabButton3D", &labels->transform());
    button->setActive(false);
    GameObject* hint = s.createObject("PrefabHint3D", &labels->transform());
    hint->setActive(false);
    ui->PrefabButton3D.reset(button);
    ui->PrefabHint3D.reset(hint);
    return ui;
}

void addCoreSystems(Engine& /*engine*/, Transform* systemsContainer) {
    addSystem<MainSystem>(systemsContainer, "MainSystem");
    addSystem<DataSystem>(systemsContainer, "DataSystem");
    addSystem<ScoreSystem>(systemsContainer, "ScoreSystem");
}

CoreGameplay* createDirector(Engine& engine, Transform* systemsContainer) {
    GameObject* o = engine.scene.createObject("CoreGameplay");
    o->setActive(false);
    CoreGameplay* director = o->addComponent<CoreGameplay>();
    director->SystemsContainer.reset(systemsContainer->gameObject());
    return director;
}

void startDirector(CoreGameplay* director) {
    director->gameObject()->setActive(true);
}
