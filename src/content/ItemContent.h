#pragma once

class Engine;
class Transform;

// The items' part of the scene: the floating debris templates with their models, the icon table,
// the inventory and crafting systems, and the item system with its spawner tuning.

// The five floating item templates (tag "Items") in engine.templates, and the "IconData" object.
void buildItemTemplates(Engine& engine);
// "InventorySystem" and "CraftSystem" children of the systems container (early: the build
// preview asks the inventory for its tint).
void addInventorySystems(Engine& engine, Transform* systemsContainer);
// The "ItemSystem" child (after the build system: debris spawns inside the raft's bounds).
void addItemSystem(Engine& engine, Transform* systemsContainer);
