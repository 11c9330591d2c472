#pragma once

class Engine;
class UIGamePlayMain;

// The device templates: purifier, cooker and seed box (with its potato plant).
void buildDeviceTemplates(Engine& engine);
// The label component on the two 3D label templates of the game screen.
void setupDeviceLabelTemplates(UIGamePlayMain* gamePlayScreen);
