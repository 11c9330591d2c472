#pragma once

class Engine;
class GameObject;
class SharkAI;

// The shark: its template "pfb_shark" (model, moving parts, body colliders, animator, bite sound)
// among the object templates, and the one shark of the scene made from it.
GameObject* buildSharkTemplate(Engine& engine);
SharkAI* buildShark(Engine& engine);
