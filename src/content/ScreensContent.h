#pragma once

class Engine;
class UIGamePlayMain;

// The game screen's scene data: gold shop entries and prices, the five daily rewards, the
// option lists and slider ranges, the help topics' drop-down labels, and the water setups the
// water quality switches between (found by name, so call it after the world is built).
void setupGamePlayScreens(Engine& engine, UIGamePlayMain* screen);
