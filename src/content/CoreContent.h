#pragma once
#include <string>

#include "engine/GameObject.h"
#include "engine/Scene.h"

class Engine;
class CoreGameplay;
class UIGamePlayMain;

// The core's part of the scene: the sky clock and game services, the game screen controller,
// the core systems and the director.

// A new child of the systems container carrying one system component. The child's position among
// its siblings is the system's place in the start-up and input order.
template <class T>
T* addSystem(Transform* systemsContainer, const std::string& name) {
    GameObject* o = systemsContainer->gameObject()->scene()->createObject(name, systemsContainer);
    return o->addComponent<T>();
}

// Installs the sky clock and the desktop game services unless the engine already has them.
void installCoreServices(Engine& engine);
// The "SystemsContainer" object, empty.
Transform* createSystemsContainer(Engine& engine);
// The game screen: "Canvas" with the "UIGamePlayMain" controller and its 3D label templates.
UIGamePlayMain* buildGamePlayScreen(Engine& engine);
// MainSystem, DataSystem and ScoreSystem.
void addCoreSystems(Engine& engine, Transform* systemsContainer);
// The director, inactive until startDirector: the scene lists its controllers on it first.
CoreGameplay* createDirector(Engine& engine, Transform* systemsContainer);
// Wakes the director, which runs the start-up (first-run flags, the controllers' and systems'
// Init, draw distance).
void startDirector(CoreGameplay* director);
