#pragma once
#include <vector>

class Engine;
class GameObject;

// The sea surface the look rays hit (layer 4 at the height of the sea), in its quality variants:
// index 0 "WaterPlane", the full animated sea, shown by default; index 1 "WaterProDaytime", a calmer
// and cheaper sea. The options' water quality shows one of them (or none past the list). The
// renderer draws the sea for whichever is active.
std::vector<GameObject*> buildWorld(Engine& engine);
