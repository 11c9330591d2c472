#pragma once
#include <cstdint>
#include <vector>

#include "core/SceneSingleton.h"
#include "core/UIElements.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "kinds/GroundType.h"

class Camera;
class CharacterController;
class GameObject;

// The player's body: first-person look, walking, jumping, falling, ladders and swimming on the
// capsule mover, the camera placement, the in-water test and the last dry place.
class PlayerMovement : public ComponentT<PlayerMovement>, public SceneSingleton<PlayerMovement> {
public:
    // Set when the component is made: the body sits inactive until a map is played, and the
    // player system must still be able to wake it.
    // The body's layer, which the player's own look rays leave out.
    static constexpr int kBodyLayer = 2;

    // ---- scene data ----
    Ref<CharacterController> ch;
    Ref<Camera> c;
    float camOfsUp = 0.6f;
    // The pull of the world on the player (units per second squared), pointing down.
    Vec3 gravity{0, -9.81f, 0};
    // Layers the in-water ray looks for under a body that is off the ground.
    int dryFootingMask = (1 << 10) | (1 << 11);

    Vec3 moveDir{0};
    float walkSpeed_withItem = 2.8f;
    float walkSpeed_withoutItem = 3.5f;
    float swimSpeed = 0.75f;
    Vec3 velocityJ{0};
    bool jump = false;
    bool jumpingEnabled = true;
    float jumpSpeed = 13.f;
    bool doubleJump = false;
    bool doubleJumpingEnabled = false;
    GroundType groundType = GroundType::None;
    float timeNotGrounded = 0.f;
    float slerpSpeed = 0.1f;
    float rotX = 0.f;
    float rotY = 0.f;
    float minimumY = -80.f;
    float maximumY = 80.f;
    float pushPower = 2.f;
    std::vector<Ref<GameObject>> ladders;
    float jmpTime = 0.f;
    float jmpTimeS = 0.f;
    Vec3 jmpVel{0};
    Vec3 pozition{0};

    // ---- touch controls (mode 0) ----
    int lFingerID = 0;
    int rFingerID = 0;
    Vec2 lFingerCenter{0};
    Vec2 mDiff{0};
    Vec2 lFingerInput{0};
    float moveStickDiff = 100.f;
    Vec2 rFingerInput{0};
    // The jump button's rectangle on the screen (pixels from the bottom-left) and the pad images.
    Vec2 jumpButtonMin{0}, jumpButtonMax{0};
    UIImage jumpButton, movePad, moveOutline;
    Vec2 movePadPosition{0}, moveOutlinePosition{0};

    PlayerMovement();
    ~PlayerMovement() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
    void OnControllerColliderHit(const ControllerHit& hit) override;

    void enablePlayerMovement();
    void setPlayerPosition(const Vec3& p);
    void setRotX(float v) { rotX = v; }
    void setRotY(float v) { rotY = v; }
    float getRotX() const { return rotX; }
    float getRotY() const { return rotY; }
    // Puts body and camera at the look angles at once, without easing (scripts, loading).
    void snapRotation();
    float getFixedSens() const;
    float GetDistToWater() const;
    bool isInWater() const;
    static bool isLadder(const GameObject* o);
    void UpdatePozition();

    // The move input of this frame (sideways, forward), as the controls step left it.
    Vec2 lastMoveInput() const { return moveInput_; }
    // Being lifted out of the sea onto the raft's edge.
    bool isClimbingOut() const { return climbOutLeft_ > 0.f; }

private:
    // Runs the selected control scheme: look angles updated, returns the move input.
    Vec2 controlsStep();
    void touchSplitScreen();
    void applyLook(const Vec2& look);
    float ladderTop(const GameObject* ladder) const;
    // A deck edge within reach of a swimmer heading along `dir`: where to stand on it.
    bool findClimbOut(const Vec3& dir, Vec3& standAt) const;
    // One frame of being lifted over the edge; false once the climb is over.
    bool climbOutStep(float dt);
    Vec2 moveInput_{0};
    bool wasUnder_ = false;
    float climbOutLeft_ = 0.f;  // seconds a climb out of the sea may still take
    Vec3 climbOutTarget_{0};
    mutable int64_t lastHighLogFrame_ = -1;
};
