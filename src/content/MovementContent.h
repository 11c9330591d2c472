#pragma once

class Engine;
class PlayerMovement;
struct LaunchOptions;

// The player's body with its capsule mover and movement, the invisible plane a swimmer stands
// on, the keyboard and on-screen control objects, and the climbing volume of the ladder
// template. Call after the raft element templates exist and before the director starts.
// With --dev the developer picture keys come too.
PlayerMovement* buildPlayerBody(Engine& engine, const LaunchOptions& options);
