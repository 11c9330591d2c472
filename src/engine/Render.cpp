/*
 * Keeps the scene's draw list in step with its enabled mesh renderers, and converts between world
 * space and the screen for cameras. A renderer remembers its index in the list, so leaving just
 * empties that entry, and the list is compacted once enough entries are empty. Changes to static
 * renderers also raise the version that asks for new batches.
 */
#include "engine/Render.h"

#include <algorithm>
#include <atomic>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

uint64_t Mesh::nextId() {
    static std::atomic<uint64_t> n{1};
    return n++;
}

void Mesh::recalcBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    // Starting from a vertex rather than zero keeps the origin out of the box when the mesh lies
    // away from it.
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

std::shared_ptr<Material> Material::copy(const std::string& newName) const {
    auto m = std::make_shared<Material>(*this);
    m->name = newName;
    // Copying the struct copied its id as well; a new one keeps the two materials distinct.
    m->id = Mesh::nextId();
    return m;
}

namespace {
RenderSettings* drawListOf(const MeshRenderer& r) {
    const GameObject* o = r.gameObject();
    return o && o->scene() ? o->scene()->renderSettings() : nullptr;
}
}  // namespace

MeshRenderer::~MeshRenderer() {
    // Disabling took it out already; this is for a renderer torn down without that.
    leaveDrawList();
}

void MeshRenderer::OnEnable() {
    if (RenderSettings* rs = drawListOf(*this)) {
        slot_.at = rs->renderers.size();
        rs->renderers.push_back(this);
        if (batchStatic) rs->rebatchWorld();
    }
}

void MeshRenderer::OnDisable() {
    leaveDrawList();
}

void MeshRenderer::leaveDrawList() {
    // Makes a second call harmless, as when the destructor follows OnDisable.
    if (slot_.at == Slot::kNone) return;
    RenderSettings* rs = drawListOf(*this);
    if (!rs) return;
    auto& v = rs->renderers;
    if (slot_.at < v.size() && v[slot_.at] == this) {
        v[slot_.at] = nullptr;
        ++rs->rendererHoles;
    } else {
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    slot_.at = Slot::kNone;
    // Compacts when more than half the entries are empty: 65 holes in 129 entries qualify, 65 in
    // 130 do not. The survivors move, so their slots are renumbered.
    if (rs->rendererHoles > 64 && rs->rendererHoles * 2 > v.size()) {
        v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
        for (size_t i = 0; i < v.size(); ++i)
            v[i]->slot_.at = i;
        rs->rendererHoles = 0;
    }
    if (batchStatic) rs->rebatchWorld();
}

void MeshRenderer::OnDestroy() {}

Mat4 Camera::viewMatrix() const {
    // Our camera looks down +z with +x right and y up, a left-handed frame; OpenGL's looks down -z
    // in a right-handed one. Mirroring z maps one onto the other (a turn would swap left and
    // right), so front faces reach the screen wound clockwise.
    const Transform* t = transform();
    const Mat4 camToWorld = math::trs(t->position(), t->rotation(), Vec3(1, 1, -1));
    return glm::inverse(camToWorld);
}

Mat4 Camera::projectionMatrix(float aspect) const {
    return glm::perspective(fieldOfView * math::Deg2Rad, aspect, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world, float width, float height) const {
    const Mat4 vp = projectionMatrix(width / std::max(height, 1.f)) * viewMatrix();
    const Vec4 clip = vp * Vec4(world, 1);
    const Vec3 local = glm::inverse(transform()->rotation()) * (world - transform()->position());
    // A point in the camera's own plane has no projection, and dividing by w would blow up.
    if (std::abs(clip.w) < 1e-9f) return {0, 0, local.z};
    const Vec3 ndc = Vec3(clip) / clip.w;
    // Maps -1..1 to pixels: ndc.x of 0 at width 1280 gives 640. z is the distance along the view
    // axis, not the projected depth.
    return {(ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height, local.z};
}

Ray Camera::screenPointToRay(const Vec2& pixel, float width, float height) const {
    return viewportPointToRay({pixel.x / std::max(width, 1.f), pixel.y / std::max(height, 1.f)},
                              width / std::max(height, 1.f));
}

Ray Camera::viewportPointToRay(const Vec2& vp, float aspect) const {
    if (aspect <= 0.f) {
        const Engine* e = Engine::current();
        aspect = e ? static_cast<float>(e->render.screenWidth) /
                         static_cast<float>(std::max(1, e->render.screenHeight))
                   : 16.f / 9.f;
    }
    const float th = std::tan(fieldOfView * math::Deg2Rad * 0.5f);
    // A point on the plane one unit ahead: the viewport centre (0.5, 0.5) gives (0, 0, 1),
    // straight forward.
    const Vec3 dirLocal{(vp.x * 2 - 1) * th * aspect, (vp.y * 2 - 1) * th, 1.f};
    const Transform* t = transform();
    Ray r;
    r.direction = glm::normalize(t->rotation() * dirLocal);
    // Starts the ray on the near plane. A slanted ray must travel further to reach it: at 60
    // degrees off axis the unit direction's z is 0.5, so it moves twice nearClip.
    r.origin = t->position() + r.direction * (nearClip / glm::normalize(dirLocal).z);
    return r;
}
