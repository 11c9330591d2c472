#include "content/NetPlayerContent.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "network/AvatarWalk.h"
#include "network/NetPlayer.h"

namespace {

// The player's body origin is the middle of its 1.3 tall capsule, 0.67 above the deck it stands
// on; the sailor's bare feet stand on that deck.
constexpr float kFeet = -0.67f;
constexpr float kLegLength = 0.78f;
constexpr float kHip = kFeet + kLegLength;
constexpr float kTorsoHeight = 0.58f;
constexpr float kShoulder = kHip + kTorsoHeight;
constexpr float kHeadSize = 0.27f;
// Crown at about 1.75 above the deck, a little taller than the eye height the player sees from.
constexpr float kHeadBase = kShoulder + 0.06f;

// Clothes that neither the sea's blues nor the raft's browns could swallow.
const Vec4 kTrousers = palette::StoneDark;
const Vec4 kShirt = palette::Cloth;
const Vec4 kStripe = palette::ClothRed;
const Vec4 kBandana = palette::FireRed;
const Vec4 kHair = palette::Bark;

// The right arm reaches forward and down to hold a tool; its hand ends up here.
constexpr float kArmLean = 35.f;
constexpr float kArmReach = 0.54f;
// Hips and shoulders: the pivots the limbs swing about.
constexpr float kHipSide = 0.1f;
constexpr float kShoulderSide = 0.26f;
constexpr float kShoulderPivot = kShoulder - 0.05f;
const Vec3 kHandPos =
    Vec3(kShoulderSide, kShoulderPivot, 0.f) + math::euler(-kArmLean, 0, 0) * Vec3(0, -kArmReach, 0);
// The arms hang a little away from the body while they are free.
constexpr float kArmRest = 5.f;

std::shared_ptr<Mesh> sailorBody() {
    MeshBuilder b("net_player");
    b.faceVariation(0.05f);
    b.box({0, kHip + 0.03f, 0}, {0.36f, 0.08f, 0.2f}, palette::WoodDark);  // a rope belt
    // The torso in a sailor's striped shirt: bands of cloth and red.
    constexpr int kBands = 6;
    const float band = kTorsoHeight / kBands;
    for (int i = 0; i < kBands; ++i) {
        const float y = kHip + band * (static_cast<float>(i) + 0.5f);
        b.box({0, y, 0}, {0.4f, band, 0.22f}, (i % 2) ? kStripe : kShirt);
    }
    // Neck, head, face and a red bandana knotted at the back.
    b.cylinder({0, kShoulder, 0}, 0.06f, kHeadBase - kShoulder + 0.02f, 6, palette::Skin);
    const float headMid = kHeadBase + kHeadSize * 0.5f;
    b.box({0, headMid, 0}, {kHeadSize * 0.9f, kHeadSize, kHeadSize}, palette::Skin);
    b.box({0, headMid + 0.07f, -0.02f}, {kHeadSize * 0.94f, 0.08f, kHeadSize * 0.96f}, kHair);
    b.box({0, kHeadBase + kHeadSize + 0.015f, 0}, {kHeadSize * 0.96f, 0.05f, kHeadSize * 1.02f}, kBandana);
    b.box({0, headMid + 0.08f, -kHeadSize * 0.56f}, {0.08f, 0.06f, 0.06f}, kBandana);
    for (float sx : {-1.f, 1.f})
        b.box({sx * 0.06f, headMid + 0.01f, kHeadSize * 0.5f + 0.005f}, {0.035f, 0.035f, 0.01f},
              palette::Eye);
    b.box({0, headMid - 0.07f, kHeadSize * 0.5f + 0.005f}, {0.09f, 0.02f, 0.01f}, palette::ClothRed);
    return b.build();
}

// One leg in rolled-up trousers, bare shin and foot, hanging from the hip at its origin.
std::shared_ptr<Mesh> sailorLeg() {
    MeshBuilder b("net_player_leg");
    b.faceVariation(0.05f);
    constexpr float kFoot = kFeet - kHip;
    b.box({0, kFoot + 0.03f, 0.04f}, {0.12f, 0.06f, 0.24f}, palette::Skin);
    b.box({0, kFoot + 0.16f, 0.f}, {0.1f, 0.2f, 0.1f}, palette::Skin);
    b.box({0, kFoot + 0.26f + (kLegLength - 0.26f) * 0.5f, 0.f}, {0.15f, kLegLength - 0.26f, 0.17f},
          kTrousers);
    return b.build();
}

// One arm, hanging from the shoulder at its origin: a short sleeve, bare forearm and hand.
std::shared_ptr<Mesh> sailorArm() {
    MeshBuilder b("net_player_arm");
    b.faceVariation(0.05f);
    b.box({0, -0.09f, 0}, {0.13f, 0.18f, 0.14f}, kShirt);
    b.cylinder({0, -0.5f, 0}, 0.05f, 0.34f, 6, palette::Skin);
    b.box({0, -kArmReach, 0}, {0.09f, 0.09f, 0.09f}, palette::Skin);
    return b.build();
}

void addPart(Engine& engine, GameObject* avatar, const char* name, const std::shared_ptr<Mesh>& mesh,
             const Vec3& pivot, const Quat& rot) {
    GameObject* part = engine.templates.createObject(name, &avatar->transform());
    part->transform().setLocalPositionAndRotation(pivot, rot);
    auto* r = part->addComponent<MeshRenderer>();
    r->mesh = mesh;
    auto m = std::make_shared<Material>();
    m->name = "net_player";
    r->materials.push_back(std::move(m));
}

}  // namespace

GameObject* buildNetPlayerTemplate(Engine& engine) {
    GameObject* o = engine.templates.createObject("pfb_netPlayer");
    addPart(engine, o, "Sailor", sailorBody(), Vec3(0), Quat(1, 0, 0, 0));
    // Standing at rest: legs straight, arms hanging; the walk moves them from here.
    const std::shared_ptr<Mesh> leg = sailorLeg(), arm = sailorArm();
    addPart(engine, o, AvatarWalk::kLegL, leg, {-kHipSide, kHip, 0.f}, Quat(1, 0, 0, 0));
    addPart(engine, o, AvatarWalk::kLegR, leg, {kHipSide, kHip, 0.f}, Quat(1, 0, 0, 0));
    addPart(engine, o, AvatarWalk::kArmL, arm, {-kShoulderSide, kShoulderPivot, 0.f},
            math::euler(0, 0, -kArmRest));
    addPart(engine, o, AvatarWalk::kArmR, arm, {kShoulderSide, kShoulderPivot, 0.f},
            math::euler(0, 0, kArmRest));
    GameObject* hand = engine.templates.createObject(NetPlayer::kHandName, &o->transform());
    // Tools are held out in front, their heads up and forward, where the reaching right arm ends.
    hand->transform().setLocalPositionAndRotation(kHandPos, math::euler(40.f, 0.f, 0.f));
    o->addComponent<NetPlayer>();
    auto* walk = o->addComponent<AvatarWalk>();
    walk->armRest = kArmRest;
    walk->holdLean = kArmLean;
    return o;
}
