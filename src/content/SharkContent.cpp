#include "content/SharkContent.h"

#include <memory>
#include <string>
#include <vector>

#include "content/SoundContent.h"
#include "engine/Engine.h"
#include "engine/MeshBuilder.h"
#include "kinds/Palette.h"
#include "shark/SharkAI.h"
#include "shark/SharkAnimation.h"

namespace {

// Where the shark starts: out in the open, a good way off the start raft, so that a new player
// first sees its fin circling before it ever comes close.
const Vec3 kStartPos{18.f, -0.556f, 12.f};
constexpr float kStartHeading = 250.f;
// Bites on the raft carry across the deck but not across the sea.
constexpr float kBiteHearing = 40.f;

const Vec4 kBack = palette::SharkBack;
const Vec4 kFlank = palette::shade(palette::SharkBack, 1.18f);
const Vec4 kBelly = palette::SharkBelly;
const Vec4 kFinDark = palette::shade(palette::SharkBack, 0.78f);
const Vec4 kMouth = palette::rgb(0x7a2f33);
const Vec4 kTooth = palette::rgb(0xf4f1e6);

std::shared_ptr<Material> sharkMaterial() {
    auto m = std::make_shared<Material>();
    m->name = "shark_skin";
    m->shininess = 0.35f;  // wet skin catches the sun
    return m;
}

GameObject* part(GameObject* parent, const std::string& name, const Vec3& localPos,
                 std::shared_ptr<Mesh> mesh = nullptr) {
    GameObject* o = parent->scene()->createObject(name, &parent->transform());
    o->transform().setLocalPosition(localPos);
    if (mesh) {
        auto* r = o->addComponent<MeshRenderer>();
        r->mesh = std::move(mesh);
        r->materials.push_back(sharkMaterial());
        // Most of it swims under the surface, which would otherwise catch its shadow from below.
        r->castShadows = false;
    }
    return o;
}

// A fin: an outline in the (back, up) plane made thin and stood upright along the body.
void fin(MeshBuilder& b, const std::vector<Vec2>& outline, float thickness, const Vec4& color,
         const Mat4& at) {
    // Outline x runs toward the tail (-z), y up; the extrusion depth is sideways.
    const Mat4 turn = glm::mat4_cast(math::angleAxis(90.f, math::Up));
    b.extrude(outline, thickness, color, at * turn);
}

// ---- meshes: +z is the way the shark swims, the origin at its mouth ----

std::shared_ptr<Mesh> bodyMesh() {
    MeshBuilder b("shark_body");
    b.faceVariation(0.05f);
    // Torpedo: grey back over a pale belly, thickest behind the head.
    b.ellipsoid({0, 0.04f, -1.05f}, {0.36f, 0.4f, 1.2f}, kBack, 10, 6);
    b.ellipsoid({0, -0.1f, -0.95f}, {0.33f, 0.27f, 1.1f}, kBelly, 10, 5);
    b.ellipsoid({0, 0.0f, -1.05f}, {0.37f, 0.3f, 1.15f}, kFlank, 10, 5);
    // Head and the pointed snout over the mouth.
    b.ellipsoid({0, 0.04f, -0.15f}, {0.3f, 0.27f, 0.5f}, kBack, 10, 5);
    b.ellipsoid({0, -0.06f, -0.12f}, {0.27f, 0.17f, 0.47f}, kBelly, 10, 4);
    // The mouth's inside shows when the jaw drops.
    b.box({0, -0.15f, -0.05f}, {0.34f, 0.08f, 0.5f}, kMouth);
    // Upper teeth.
    for (int i = -3; i <= 3; ++i) {
        const float x = static_cast<float>(i) * 0.045f;
        const float z = 0.16f - 0.02f * static_cast<float>(i * i);
        b.cone({x, -0.15f, z}, 0.018f, 0.06f, 4, kTooth, math::euler(180.f, 0, 0));
    }
    // Eyes and gill slits.
    for (float side : {-1.f, 1.f}) {
        b.sphere({side * 0.235f, 0.07f, 0.02f}, 0.04f, palette::Eye, 6, 4);
        for (int g = 0; g < 4; ++g)
            b.box({side * 0.31f, -0.02f, -0.42f - 0.07f * static_cast<float>(g)}, {0.02f, 0.17f, 0.02f},
                  kFinDark);
    }
    // Dorsal fin: tall and swept back, the part that shows above the waves.
    fin(b, {{-0.25f, 0.f}, {0.45f, 0.f}, {0.62f, 0.08f}, {0.42f, 0.82f}, {0.3f, 0.78f}}, 0.07f, kFinDark,
        math::trs({0, 0.3f, -0.75f}, Quat(1, 0, 0, 0), Vec3(1)));
    // Small second dorsal and anal fins toward the tail.
    fin(b, {{0.f, 0.f}, {0.22f, 0.f}, {0.2f, 0.16f}}, 0.04f, kFinDark,
        math::trs({0, 0.22f, -1.85f}, Quat(1, 0, 0, 0), Vec3(1)));
    fin(b, {{0.f, 0.f}, {0.2f, 0.f}, {0.18f, -0.14f}}, 0.04f, kFinDark,
        math::trs({0, -0.2f, -1.85f}, Quat(1, 0, 0, 0), Vec3(1)));
    return b.build();
}

std::shared_ptr<Mesh> jawMesh() {
    MeshBuilder b("shark_jaw");
    b.faceVariation(0.04f);
    // Lower jaw: hinged at the back, its tip under the snout.
    b.ellipsoid({0, -0.03f, 0.2f}, {0.24f, 0.07f, 0.3f}, kBelly, 8, 4);
    b.box({0, 0.02f, 0.18f}, {0.3f, 0.03f, 0.36f}, kMouth);
    for (int i = -3; i <= 3; ++i) {
        const float x = static_cast<float>(i) * 0.045f;
        const float z = 0.36f - 0.02f * static_cast<float>(i * i);
        b.cone({x, 0.03f, z}, 0.016f, 0.05f, 4, kTooth);
    }
    return b.build();
}

std::shared_ptr<Mesh> pectoralMesh(float side) {
    MeshBuilder b(side < 0 ? "shark_fin_l" : "shark_fin_r");
    b.faceVariation(0.05f);
    // Flat wing reaching out and back, drooping a little.
    const std::vector<Vec2> outline{{0.f, 0.f}, {0.f, 0.26f}, {0.62f, -0.3f}, {0.5f, -0.36f}};
    // Laid flat (outline y toward the head), the outer end drooping; the left one mirrored.
    const Mat4 lay = math::trs(Vec3(0), Quat(1, 0, 0, 0), Vec3(side, 1.f, 1.f)) *
                     glm::mat4_cast(math::euler(0.f, 0.f, -14.f) * math::euler(90.f, 0.f, 0.f));
    b.extrude(outline, 0.05f, kFinDark, lay);
    return b.build();
}

std::shared_ptr<Mesh> tailMesh() {
    MeshBuilder b("shark_tail");
    b.faceVariation(0.05f);
    // The narrowing stem behind the body.
    b.ellipsoid({0, 0.02f, -0.45f}, {0.2f, 0.22f, 0.6f}, kBack, 8, 5);
    b.ellipsoid({0, -0.04f, -0.42f}, {0.17f, 0.15f, 0.55f}, kBelly, 8, 4);
    return b.build();
}

std::shared_ptr<Mesh> tailFinMesh() {
    MeshBuilder b("shark_tail_fin");
    b.faceVariation(0.05f);
    // The crescent tail, its upper lobe the longer.
    fin(b,
        {{-0.05f, 0.05f},
         {0.55f, 0.85f},
         {0.62f, 0.8f},
         {0.25f, 0.05f},
         {0.3f, -0.05f},
         {0.45f, -0.5f},
         {0.38f, -0.52f},
         {-0.05f, -0.08f}},
        0.05f, kFinDark, Mat4(1));
    return b.build();
}

}  // namespace

GameObject* buildSharkTemplate(Engine& engine) {
    Scene& t = engine.templates;
    GameObject* root = t.createObject("pfb_shark");
    root->addComponent<Rigidbody>();  // kinematic: moved by code, its colliders kept up to date
    auto* animator = root->addComponent<Animator>();
    animator->setBool("IsSwimming", true);

    GameObject* body = part(root, "Body", {0, 0, 0}, bodyMesh());
    GameObject* jaw = part(body, "Jaw", {0, -0.17f, -0.12f}, jawMesh());
    GameObject* finL = part(body, "FinL", {-0.28f, -0.16f, -0.55f}, pectoralMesh(-1.f));
    GameObject* finR = part(body, "FinR", {0.28f, -0.16f, -0.55f}, pectoralMesh(1.f));
    GameObject* tail = part(body, "Tail", {0, 0, -2.1f}, tailMesh());
    GameObject* tailFin = part(tail, "TailFin", {0, 0.02f, -0.95f}, tailFinMesh());

    // Body colliders for the player's hits: head and trunk, tail stem. They stay still while the
    // model moves, so a hit lands where the shark is and not where its tail swung.
    GameObject* hitHead = part(root, "HitHead", {0, 0, -0.25f});
    auto* head = hitHead->addComponent<SphereCollider>();
    head->radius = 0.38f;
    GameObject* hitBody = part(root, "HitBody", {0, 0, -1.2f});
    hitBody->transform().setLocalRotation(math::euler(90.f, 0, 0));
    auto* trunk = hitBody->addComponent<CapsuleCollider>();
    trunk->radius = 0.4f;
    trunk->height = 2.4f;
    GameObject* hitTail = part(root, "HitTail", {0, 0, -2.6f});
    hitTail->transform().setLocalRotation(math::euler(90.f, 0, 0));
    auto* stem = hitTail->addComponent<CapsuleCollider>();
    stem->radius = 0.22f;
    stem->height = 1.2f;
    root->setLayerRecursively(SharkAI::kBodyLayer);

    auto* bite = root->addComponent<AudioSource>();
    bite->spatialBlend = 1.f;
    bite->maxDistance = kBiteHearing;

    auto* anim = root->addComponent<SharkAnimation>();
    anim->animator.reset(animator);
    anim->body.reset(body);
    anim->jaw.reset(jaw);
    anim->finLeft.reset(finL);
    anim->finRight.reset(finR);
    anim->tail.reset(tail);
    anim->tailFin.reset(tailFin);

    auto* ai = root->addComponent<SharkAI>();
    ai->animator.reset(animator);
    ai->biteSource.reset(bite);
    ai->raftBiteClip = soundClips().sharkBiteRaft;
    return root;
}

SharkAI* buildShark(Engine& engine) {
    GameObject* tmpl = engine.templates.find("pfb_shark", true);
    if (!tmpl) tmpl = buildSharkTemplate(engine);
    GameObject* shark = Instantiate(*tmpl, kStartPos, math::euler(0.f, kStartHeading, 0.f), nullptr);
    shark->name = "Shark";
    return shark->getComponent<SharkAI>();
}
