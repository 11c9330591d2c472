#pragma once

class Engine;
class Transform;

// The raft-building part of the scene: the ten raft element templates (models, colliders on the
// raft layer, walkable tops, the catcher's net, building costs), the aiming planes of the build
// preview, the group of immovable elements, and the build system with its rafts.

// The element templates in engine.templates ("prefab_floor" ... "prefab_ladder").
void buildBuildTemplates(Engine& engine);
// The "BuildSystem" child of the systems container (after the inventory, before the items), with
// the templates (built here too), the aiming planes, "StaticWorld" and the display and start rafts.
void addBuildSystem(Engine& engine, Transform* systemsContainer);
