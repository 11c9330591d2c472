#pragma once

class Engine;
class Transform;

// The hook and rod's part of the scene: the HookAndRod component on the player system's object,
// the collider and contact body of the in-hand hook (the thrown hook is a copy of it), and the
// fishing float. Call after the player systems exist.
void buildHookAndRod(Engine& engine, Transform* systemsContainer);
