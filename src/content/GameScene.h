#pragma once

class Engine;
struct LaunchOptions;

// Builds the game's scene into a fresh engine: templates, the systems container in its order,
// the screen controllers, the camera and the world.
void buildGameScene(Engine& engine, const LaunchOptions& options);
