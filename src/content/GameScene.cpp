#include "content/GameScene.h"

#include "engine/Engine.h"
#include "engine/LaunchOptions.h"

void buildGameScene(Engine& engine, const LaunchOptions& /*options*/) {
    Scene& s = engine.scene;
    GameObject* cam = s.createObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().setPosition({0, 1.6f, -4});
    engine.mainCamera.reset(cam->addComponent<Camera>());
}
