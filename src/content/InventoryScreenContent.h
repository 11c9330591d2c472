#pragma once

class Engine;
class UIInventory;

// The inventory screens' scene objects: the UIInventory controller with its quick bar size and
// page length, and the new-item column with its pool of rows.
UIInventory* buildInventoryScreens(Engine& engine);
// Links made once the rest of the scene exists: the number keys pick quick-bar slots.
void setupInventoryScreens(Engine& engine, UIInventory* screen);
