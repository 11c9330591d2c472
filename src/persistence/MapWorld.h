#pragma once
// The parts of the world a map file reaches that belong to other areas: the player's body and
// look, the quick bar, the placed objects' devices, the shark. Everything the save and the load
// need from them goes through here, so the map code itself knows none of them.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "kinds/ItemType.h"

class GameObject;
struct MapObject;

namespace mapworld {

// The save's preconditions for these neighbours: true when one is not in the scene.
bool playerMovementMissing();
bool playerSystemMissing();
bool quickBarMissing();

// The player's body: the last position out of the water, the look angles.
Vec3 lastDryPosition();
Vec3 bodyPosition();
void setPlayerPosition(const Vec3& p);
float rotX();
float rotY();
void setRotX(float v);
void setRotY(float v);
bool isInWater();
// Hides "MenuCamera" and switches the player's movement on.
void enablePlayer();

// The item in hand.
ItemType activeItem();
void setActiveItem(ItemType t, bool showNotif);

// Placed devices and furniture, in placing order (vanished ones dropped first).
std::vector<GameObject*> placedObjects();
void deletePlacedObjects();

// The quick bar's item kinds in slot order; assigning fills the first slots and drops extras.
std::vector<ItemType> quickBar();
void setQuickBar(const std::vector<ItemType>& kinds);
void resetQuickBar();

// Device blocks through each device's own writeTo / readFrom, on the blocks of MapData.h:
//   Chest::writeTo(std::vector<MapStack>&) const, Chest::readFrom(const std::vector<MapStack>&)
//   WaterPurifier, Cooker, SeedBox, PalmBox: writeTo(XBlock&) const, readFrom(const XBlock&)
// (PurifierBlock, CookerBlock, SeedBoxBlock, PalmBoxBlock), each in devices/<Class>.h.
void writeDeviceState(GameObject* go, ItemType kind, MapObject& rec);
void readChestState(GameObject* go, const MapObject& rec);
void readDeviceState(GameObject* go, ItemType kind, const MapObject& rec);

void moveSharkSomewhereElse();
// Not a room guest of a shared game.
bool isAutoSaveEnabled();

}  // namespace mapworld
