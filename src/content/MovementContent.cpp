#include "content/MovementContent.h"

#include "building/Buildable.h"
#include "content/ControlsContent.h"
#include "engine/Engine.h"
#include "engine/LaunchOptions.h"
#include "player/ArrayController.h"
#include "player/KeyboardController.h"
#include "player/PlayerMovement.h"
#include "player/RaftJoystick.h"
#include "screens/DeveloperScreenshotKeys.h"

namespace {

// ---- body and mover ----
// Head room matters: the crown plus a step's lift must stay under a door's lintel (1.55 above the
// deck) and the next storey's underside (1.6), or the lift for a step jams the head against them.
constexpr float kCapsuleHeight = 1.3f;  // feet to crown
constexpr float kCapsuleRadius = 0.3f;  // 0.1 to spare each side in a door's 0.8 wide opening
constexpr float kStepOffset = 0.2f;     // onto a device's foot or the raft's edge from a jump, not a wall
constexpr float kCamOfsUp = 0.6f;       // eyes a little under the crown: 1.27 above the deck standing
// A floor's walkable top is 0.15 above the sea, so a standing body has its origin at about 0.82:
// inside the 0.5..1.5 band the build preview reads as level 0.

// ---- the sea as ground ----
// The swimmer's feet rest on this invisible plane: body origin at about -0.28 and the camera at
// about 0.32, just above the highest waves (the sea swells about 0.12 up and down).
constexpr float kSwimPlaneTop = -0.95f;
constexpr float kSwimPlaneThickness = 0.5f;
constexpr int kSwimPlaneLayer = 3;  // its own layer: no look ray, float or in-water ray hits it

// The body's own layer: the rays the player looks along through all ordinary layers (placing)
// start at the camera, which hangs behind the body when looking down, and must not find it.
constexpr int kBodyLayer = PlayerMovement::kBodyLayer;

// The world's pull on the player. A little softer than the real one so that a jump (13 up on
// top of one constant pull) lifts a swimmer about 1.2, enough to climb back onto the raft's
// edge, and a jump on deck clears a balustrade but not the next storey.
const Vec3 kGravity{0, -8.5f, 0};

// What the player's capsule collides with: the sea plane, placed devices, raft elements and the
// shark. Not the sea surface itself (layer 4), the build aiming planes (8), or floating debris
// and the hook (default layer), which would stop a swimmer short of picking them up.
constexpr int kMoverMask = (1 << kSwimPlaneLayer) | (1 << 10) | (1 << 11) | (1 << 12);

// The ladder's climbing volume, in the element's own frame: in front of the rungs (the ladder
// stands on the cell's -z edge and is climbed from inside the cell), from the deck to a little
// over the ladder's top so that the player is still on it when stepping off at the top.
const Vec3 kClimbZoneCenter{0, 0.15f + 1.2f, -0.2f};
const Vec3 kClimbZoneSize{0.7f, 2.4f, 0.5f};

void addLadderClimbZone(Engine& engine) {
    GameObject* ladder = engine.templates.find("prefab_ladder", true);
    if (!ladder) return;
    auto* zone = ladder->addComponent<BoxCollider>();
    zone->center = kClimbZoneCenter;
    zone->size = kClimbZoneSize;
    zone->isTrigger = true;
}

}  // namespace

PlayerMovement* buildPlayerBody(Engine& engine, const LaunchOptions& options) {
    Scene& s = engine.scene;
    addLadderClimbZone(engine);

    GameObject* plane = s.createObject("GroundCollisionPlane");
    plane->setLayer(kSwimPlaneLayer);
    plane->transform().setPosition({0, kSwimPlaneTop - kSwimPlaneThickness * 0.5f, 0});
    auto* pc = plane->addComponent<BoxCollider>();
    pc->size = {4000.f, kSwimPlaneThickness, 4000.f};

    GameObject* body = s.createObject("Player");
    body->tag = "Player";
    body->setLayer(kBodyLayer);
    // Asleep until a map is played (enablePlayerMovement).
    body->setActive(false);
    body->transform().setPosition({0, 2, 0});
    auto* cc = body->addComponent<CharacterController>();
    cc->height = kCapsuleHeight;
    cc->radius = kCapsuleRadius;
    cc->stepOffset = kStepOffset;
    cc->collisionMask = kMoverMask;
    auto* pm = body->addComponent<PlayerMovement>();
    pm->ch.reset(cc);
    pm->c = engine.mainCamera;
    pm->camOfsUp = kCamOfsUp;
    pm->gravity = kGravity;
    pm->pozition = body->transform().position();

    GameObject* controls = s.createObject("Controls");
    auto* kb = controls->addComponent<KeyboardController>();
    applyControlTuning(*kb);
    controls->addComponent<RaftJoystick>();
    controls->addComponent<ArrayController>();
    // Its keys share S and R with walking and rotating: only for developers.
    if (options.dev) controls->addComponent<DeveloperScreenshotKeys>();
    return pm;
}
