#pragma once
// The parts of the world a map file reaches that belong to other areas: the player's body and
// look, the quick bar, the placed objects' devices, the shark. Everything the save and the load
// need from them goes through here, so that a neighbour still missing from the build leaves one
// clear gap in one file instead of holes all over the map code.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "items/ItemType.h"

class GameObject;
struct MapObject;

namespace mapworld {

// Which neighbours are part of this build (they arrive one by one).
bool hasPlayerMovementClass();
bool hasPlayerSystemClass();
bool hasQuickBarClass();

// The save's preconditions for these neighbours: true when the class is in the build but its
// singleton is missing.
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
// No network manager, or not a room guest.
bool isAutoSaveEnabled();

}  // namespace mapworld
