#include "content/NetPlayerContent.h"

#include <memory>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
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

// The right arm reaches forward and down; its hand, where tools are gripped, ends up here.
constexpr float kArmLean = 35.f;
constexpr float kArmReach = 0.54f;
const Vec3 kHandPos =
    Vec3(0.26f, kShoulder - 0.05f, 0.f) + math::euler(-kArmLean, 0, 0) * Vec3(0, -kArmReach, 0);

std::shared_ptr<Mesh> sailorMesh() {
    MeshBuilder b("net_player");
    b.faceVariation(0.05f);
    // Legs in rolled-up trousers, bare shins and feet.
    for (float sx : {-1.f, 1.f}) {
        const float x = sx * 0.1f;
        b.box({x, kFeet + 0.03f, 0.04f}, {0.12f, 0.06f, 0.24f}, palette::Skin);
        b.box({x, kFeet + 0.16f, 0.f}, {0.1f, 0.2f, 0.1f}, palette::Skin);
        b.box({x, kFeet + 0.26f + (kLegLength - 0.26f) * 0.5f, 0.f}, {0.15f, kLegLength - 0.26f, 0.17f},
              kTrousers);
    }
    b.box({0, kHip + 0.03f, 0}, {0.36f, 0.08f, 0.2f}, palette::WoodDark);  // a rope belt
    // The torso in a sailor's striped shirt: bands of cloth and red.
    constexpr int kBands = 6;
    const float band = kTorsoHeight / kBands;
    for (int i = 0; i < kBands; ++i) {
        const float y = kHip + band * (static_cast<float>(i) + 0.5f);
        b.box({0, y, 0}, {0.4f, band, 0.22f}, (i % 2) ? kStripe : kShirt);
    }
    // Arms: short sleeves, bare forearms and hands; the right one reaches forward to hold.
    for (float sx : {-1.f, 1.f}) {
        const bool right = sx > 0.f;
        const Quat lean = right ? math::euler(-kArmLean, 0, 0) : math::euler(0, 0, sx * 6.f);
        b.push({sx * 0.26f, kShoulder - 0.05f, 0.f}, lean);
        b.box({0, -0.09f, 0}, {0.13f, 0.18f, 0.14f}, kShirt);
        b.cylinder({0, -0.5f, 0}, 0.05f, 0.34f, 6, palette::Skin);
        b.box({0, -kArmReach, 0}, {0.09f, 0.09f, 0.09f}, palette::Skin);
        b.pop();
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

}  // namespace

GameObject* buildNetPlayerTemplate(Engine& engine) {
    GameObject* o = engine.templates.createObject("pfb_netPlayer");
    GameObject* body = engine.templates.createObject("Sailor", &o->transform());
    auto* r = body->addComponent<MeshRenderer>();
    r->mesh = sailorMesh();
    auto m = std::make_shared<Material>();
    m->name = "net_player";
    r->materials.push_back(std::move(m));
    GameObject* hand = engine.templates.createObject(NetPlayer::kHandName, &o->transform());
    // Tools are held out in front, their heads up and forward.
    hand->transform().setLocalPositionAndRotation(kHandPos, math::euler(40.f, 0.f, 0.f));
    o->addComponent<NetPlayer>();
    return o;
}
