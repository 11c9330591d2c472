#pragma once

class Engine;
class GameObject;

// The look of another player in a shared game: a low-poly raft sailor in a striped shirt and a red
// bandana, with the body's origin where the player's body has it, and a child "Hand" where the
// held tool shows. Returns the template "pfb_netPlayer" (in engine.templates) with its NetPlayer.
GameObject* buildNetPlayerTemplate(Engine& engine);
