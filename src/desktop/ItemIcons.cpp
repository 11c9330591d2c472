// Flat little pictures of the item kinds, drawn from the same palette as their models so a slot
// reads at a glance: wood is brown, water blue, fish silver, fire orange.
#include <algorithm>
#include <cmath>

#include "desktop/Theme.h"
#include "kinds/Palette.h"

namespace theme {

namespace {

// Builds each item picture from filled ImGui shapes. drawItemIcon fits a square into the given
// rectangle, puts it with the draw list and opacity into a Pen, and picks the shapes in one
// switch; similar kinds share helpers that take a colour, flag or shape number. Helpers give
// positions and sizes as fractions of the square, so one drawing serves any slot size, and later
// shapes paint over earlier ones, which makes the order of calls matter. drawCoin stands apart: it
// works from a centre and a radius in pixels and needs no Pen.
struct Pen {
    ImDrawList* dl;
    ImVec2 o;  // top-left
    float s;   // side in pixels; shapes are given in 0..1 of the icon
    float a;
    // Maps icon fractions to screen pixels with y growing downwards: with o at (100, 40) and s =
    // 50, p(0.5, 0.2) gives (125, 50). Fractions outside 0..1 are not clipped and land outside the
    // square.
    ImVec2 p(float x, float y) const { return ImVec2(o.x + x * s, o.y + y * s); }
    // The factor k changes only the red, green and blue; opacity is the palette colour's own alpha
    // times the icon's, so a translucent colour stays translucent while the whole icon fades.
    ImU32 c(const Vec4& v, float k = 1.f) const {
        const Vec4 w = palette::shade(v, k);
        return ImGui::ColorConvertFloat4ToU32(ImVec4(w.x, w.y, w.z, v.w * a));
    }
    // The corner radius is a fraction as well: the default 0.04 on a 50 pixel icon rounds by 2
    // pixels.
    void rect(float x0, float y0, float x1, float y1, const Vec4& v, float round = 0.04f,
              float k = 1.f) const {
        dl->AddRectFilled(p(x0, y0), p(x1, y1), c(v, k), round * s);
    }
    void circle(float x, float y, float r, const Vec4& v, float k = 1.f) const {
        dl->AddCircleFilled(p(x, y), r * s, c(v, k), 24);
    }
    // The stroke width w straddles the radius, so the rope's outer ring (0.26 wide 0.08) covers
    // roughly 0.22 to 0.30.
    void ring(float x, float y, float r, const Vec4& v, float w) const {
        dl->AddCircle(p(x, y), r * s, c(v), 24, w * s);
    }
    void line(float x0, float y0, float x1, float y1, const Vec4& v, float w, float k = 1.f) const {
        dl->AddLine(p(x0, y0), p(x1, y1), c(v, k), w * s);
    }
    void tri(float x0, float y0, float x1, float y1, float x2, float y2, const Vec4& v, float k = 1.f) const {
        dl->AddTriangleFilled(p(x0, y0), p(x1, y1), p(x2, y2), c(v, k));
    }
    void ellipse(float x, float y, float rx, float ry, const Vec4& v, float k = 1.f) const {
        // ImGui 1.86 has no ellipse: a polygon does.
        ImVec2 pts[24];
        // The last point sits at 345 degrees; the fill closes the outline itself, so the first
        // point is not repeated. With y pointing down, a growing angle runs clockwise on screen,
        // the winding ImGui's anti-aliased fill expects.
        for (int i = 0; i < 24; ++i) {
            const float t = static_cast<float>(i) / 24.f * 6.2831853f;
            pts[i] = p(x + std::cos(t) * rx, y + std::sin(t) * ry);
        }
        dl->AddConvexPolyFilled(pts, 24, c(v, k));
    }
};

void plank(const Pen& g) {
    g.rect(0.12f, 0.38f, 0.88f, 0.62f, palette::WoodLight);
    g.line(0.16f, 0.47f, 0.84f, 0.47f, palette::WoodMid, 0.025f);
    g.line(0.2f, 0.55f, 0.7f, 0.55f, palette::WoodMid, 0.02f);
}

// A null fill leaves the mug empty. The handle is a full ring drawn first: it reaches left to
// about 0.6, and the body, which ends at 0.68, hides that part.
void mug(const Pen& g, const Vec4* fill) {
    g.ring(0.72f, 0.52f, 0.1f, palette::Metal, 0.05f);
    g.rect(0.28f, 0.3f, 0.68f, 0.78f, palette::Metal, 0.06f);
    if (fill) g.rect(0.32f, 0.36f, 0.64f, 0.5f, *fill, 0.03f);
}

// The tail goes first; its tip at 0.72 lies under the body, whose right end is 0.46 + 0.3 = 0.76,
// so no gap shows between them. The cooked flag only adds the two stripes, and the caller must
// pass the cooked colour itself.
void fish(const Pen& g, const Vec4& body, bool cooked) {
    g.tri(0.72f, 0.5f, 0.9f, 0.34f, 0.9f, 0.66f, body, 0.85f);
    g.ellipse(0.46f, 0.5f, 0.3f, 0.15f, body);
    g.circle(0.28f, 0.46f, 0.03f, palette::Eye);
    if (cooked) {
        g.line(0.4f, 0.4f, 0.46f, 0.6f, palette::Ember, 0.03f);
        g.line(0.52f, 0.4f, 0.58f, 0.6f, palette::Ember, 0.03f);
    }
}

// Unlike fish, this picks the cooked colour from the flag.
void potato(const Pen& g, bool cooked) {
    g.ellipse(0.5f, 0.54f, 0.28f, 0.2f, cooked ? palette::PotatoBaked : palette::Potato);
    g.circle(0.4f, 0.5f, 0.025f, palette::Soil);
    g.circle(0.6f, 0.58f, 0.025f, palette::Soil);
}

// The shape numbers are a private agreement with the calls in drawItemIcon, and a number without a
// case draws the crowbar. The wooden handle is drawn for every shape, before the switch, so heads
// lie on top of it; the spear and the crowbar add a shaft of their own.
void handTool(const Pen& g, const Vec4& head, int shape) {
    g.line(0.28f, 0.82f, 0.68f, 0.3f, palette::WoodMid, 0.08f);
    switch (shape) {
        case 0:  // hammer
            g.rect(0.5f, 0.16f, 0.86f, 0.36f, head, 0.03f);
            break;
        case 1:  // axe
            g.tri(0.62f, 0.22f, 0.9f, 0.12f, 0.86f, 0.5f, head);
            break;
        case 2:  // spear
            g.line(0.2f, 0.92f, 0.74f, 0.22f, palette::WoodMid, 0.06f);
            g.tri(0.7f, 0.3f, 0.88f, 0.1f, 0.8f, 0.34f, head);
            // Shares the long edge from (0.7, 0.3) to (0.88, 0.1) with the triangle before it; the
            // 0.8 factor makes the two halves of the blade tell apart.
            g.tri(0.7f, 0.3f, 0.88f, 0.1f, 0.66f, 0.2f, head, 0.8f);
            break;
        default:  // crowbar
            g.line(0.3f, 0.82f, 0.7f, 0.22f, head, 0.07f);
            g.line(0.7f, 0.22f, 0.84f, 0.3f, head, 0.07f);
            break;
    }
}

// x and y mark the middle of the base, and the flame rises from there by subtracting from y. At k
// = 1 the torch's flame starts at 0.42 and its tip is at 0.42 - 0.28 = 0.14. The yellow core must
// come second or the orange would cover it.
void flame(const Pen& g, float x, float y, float k) {
    g.tri(x - 0.1f * k, y, x + 0.1f * k, y, x, y - 0.28f * k, palette::FireOrange);
    g.tri(x - 0.05f * k, y, x + 0.05f * k, y, x, y - 0.16f * k, palette::FireYellow);
}

// Only the boards take the caller's colour, which is how the floating box and the chest differ;
// the slats and the brace are the same for both.
void box(const Pen& g, const Vec4& wood) {
    g.rect(0.2f, 0.3f, 0.8f, 0.8f, wood, 0.04f);
    g.line(0.2f, 0.47f, 0.8f, 0.47f, palette::WoodDark, 0.03f);
    g.line(0.2f, 0.63f, 0.8f, 0.63f, palette::WoodDark, 0.03f);
    g.line(0.22f, 0.32f, 0.78f, 0.78f, palette::WoodDark, 0.03f);
}

// The kind numbers match the calls in drawItemIcon; a number without a case draws the bed.
void furniture(const Pen& g, int kind) {
    const Vec4& w = palette::WoodLight;
    switch (kind) {
        case 0:  // table
            g.rect(0.14f, 0.36f, 0.86f, 0.46f, w);
            g.rect(0.2f, 0.46f, 0.28f, 0.8f, palette::WoodMid);
            g.rect(0.72f, 0.46f, 0.8f, 0.8f, palette::WoodMid);
            break;
        case 1:  // bench
            g.rect(0.1f, 0.5f, 0.9f, 0.6f, w);
            g.rect(0.16f, 0.6f, 0.24f, 0.8f, palette::WoodMid);
            g.rect(0.76f, 0.6f, 0.84f, 0.8f, palette::WoodMid);
            break;
        case 2:  // chair
            g.rect(0.3f, 0.18f, 0.38f, 0.82f, palette::WoodMid);
            g.rect(0.3f, 0.5f, 0.72f, 0.58f, w);
            g.rect(0.64f, 0.58f, 0.72f, 0.82f, palette::WoodMid);
            break;
        default:  // bed
            g.rect(0.1f, 0.5f, 0.9f, 0.7f, palette::WoodMid);
            g.rect(0.12f, 0.42f, 0.88f, 0.54f, palette::Cloth, 0.05f);
            // The pillow has the blanket's colour and overlaps it, so the 1.1 factor is what keeps
            // it visible.
            g.rect(0.14f, 0.36f, 0.34f, 0.46f, palette::Cloth, 0.05f, 1.1f);
            g.rect(0.1f, 0.3f, 0.16f, 0.8f, palette::WoodDark);
            break;
    }
}

}  // namespace

void drawItemIcon(ImDrawList* dl, ItemType type, ImVec2 min, ImVec2 max, float alpha) {
    const float side = std::min(max.x - min.x, max.y - min.y);
    // An empty or inverted rectangle has no room for a picture, and a negative side would mirror
    // the shapes.
    if (side <= 0.f) return;
    // Centres the square along the longer direction: a 60 by 40 rectangle gives a side of 40 and a
    // margin of 10 on the left and right.
    const Pen g{dl, ImVec2(min.x + (max.x - min.x - side) * 0.5f, min.y + (max.y - min.y - side) * 0.5f),
                side, std::clamp(alpha, 0.f, 1.f)};
    // mug takes its fill by pointer so that null can mean empty; these give it something to point
    // at. Being static, they are copied from the palette once, on the first call that gets this
    // far.
    static const Vec4 salt = palette::SeaMid;
    static const Vec4 fresh = palette::SeaShallow;
    // There is no default, so a kind without a case draws nothing, and a compiler with switch
    // warnings on can name it.
    switch (type) {
        case ItemType::None:
        case ItemType::TotalItemsCount:
            break;
        case ItemType::Plank:
            plank(g);
            break;
        case ItemType::Barrel:
            g.rect(0.26f, 0.18f, 0.74f, 0.84f, palette::WoodMid, 0.12f);
            g.line(0.26f, 0.34f, 0.74f, 0.34f, palette::MetalDark, 0.05f);
            g.line(0.26f, 0.68f, 0.74f, 0.68f, palette::MetalDark, 0.05f);
            break;
        case ItemType::Scrap:
            g.tri(0.16f, 0.72f, 0.5f, 0.3f, 0.66f, 0.76f, palette::Scrap);
            g.tri(0.44f, 0.66f, 0.78f, 0.36f, 0.86f, 0.7f, palette::Rust);
            break;
        case ItemType::Leaves:
            g.ellipse(0.42f, 0.46f, 0.26f, 0.13f, palette::Leaf);
            g.ellipse(0.58f, 0.6f, 0.26f, 0.12f, palette::LeafLight);
            g.line(0.2f, 0.72f, 0.8f, 0.36f, palette::LeafDark, 0.025f);
            break;
        case ItemType::Hammer:
            handTool(g, palette::Metal, 0);
            break;
        case ItemType::Hook:
            g.line(0.5f, 0.12f, 0.5f, 0.56f, palette::Rope, 0.04f);
            g.ring(0.5f, 0.62f, 0.14f, palette::Metal, 0.06f);
            g.tri(0.36f, 0.62f, 0.3f, 0.46f, 0.42f, 0.56f, palette::Metal);
            break;
        case ItemType::Rope:
            g.ring(0.5f, 0.5f, 0.26f, palette::Rope, 0.08f);
            g.ring(0.5f, 0.5f, 0.14f, palette::Rope, 0.07f);
            break;
        case ItemType::EmptyMug:
            mug(g, nullptr);
            break;
        case ItemType::SaltWaterMug:
            mug(g, &salt);
            break;
        case ItemType::DrinkableWaterMug:
            mug(g, &fresh);
            break;
        case ItemType::FishingRod:
            g.line(0.2f, 0.86f, 0.8f, 0.14f, palette::WoodMid, 0.05f);
            g.line(0.8f, 0.14f, 0.8f, 0.62f, palette::Cloth, 0.015f);
            g.circle(0.8f, 0.66f, 0.05f, palette::ClothRed);
            break;
        case ItemType::Spear:
            handTool(g, palette::StoneLight, 2);
            break;
        case ItemType::Axe:
            handTool(g, palette::Metal, 1);
            break;
        case ItemType::Crowbar:
            handTool(g, palette::ClothRed, 3);
            break;
        case ItemType::WaterPurifier:
            g.rect(0.2f, 0.56f, 0.8f, 0.84f, palette::Stone, 0.04f);
            g.rect(0.3f, 0.24f, 0.7f, 0.56f, palette::Glass, 0.06f);
            // At k = 0.6 the tip reaches 0.84 - 0.168 = 0.672, so the flame stays inside the stone
            // base, which starts at 0.56.
            flame(g, 0.5f, 0.84f, 0.6f);
            break;
        case ItemType::Cooker:
            g.rect(0.16f, 0.6f, 0.84f, 0.84f, palette::StoneDark, 0.04f);
            g.rect(0.24f, 0.36f, 0.76f, 0.5f, palette::MetalDark, 0.03f);
            // The tip reaches 0.6 - 0.154 = 0.446, above the pan's lower edge at 0.5, so the flame
            // licks over the pan because it is drawn last.
            flame(g, 0.5f, 0.6f, 0.55f);
            break;
        case ItemType::CodFish:
            fish(g, palette::Fish, false);
            break;
        case ItemType::CookedCodFish:
            fish(g, palette::FishCooked, true);
            break;
        case ItemType::TenchFish:
            fish(g, palette::shade(palette::Leaf, 1.2f), false);
            break;
        case ItemType::CookedTenchFish:
            fish(g, palette::shade(palette::FishCooked, 0.85f), true);
            break;
        case ItemType::Potato:
            potato(g, false);
            break;
        case ItemType::CookedPotato:
            potato(g, true);
            break;
        case ItemType::SeedPot:
            g.tri(0.2f, 0.46f, 0.8f, 0.46f, 0.5f, 0.46f, palette::Soil);
            g.rect(0.22f, 0.46f, 0.78f, 0.82f, palette::WoodMid, 0.04f);
            g.rect(0.26f, 0.42f, 0.74f, 0.5f, palette::Soil, 0.02f);
            g.line(0.5f, 0.42f, 0.5f, 0.22f, palette::Leaf, 0.04f);
            g.ellipse(0.58f, 0.24f, 0.08f, 0.04f, palette::LeafLight);
            break;
        case ItemType::Seeds:
            g.ellipse(0.38f, 0.5f, 0.09f, 0.06f, palette::Coconut);
            g.ellipse(0.6f, 0.44f, 0.09f, 0.06f, palette::Coconut, 1.2f);
            g.ellipse(0.54f, 0.64f, 0.09f, 0.06f, palette::Coconut, 0.9f);
            break;
        case ItemType::PalmBox:
            g.rect(0.22f, 0.58f, 0.78f, 0.84f, palette::WoodMid, 0.04f);
            g.line(0.5f, 0.58f, 0.52f, 0.26f, palette::PalmTrunk, 0.06f);
            g.ellipse(0.36f, 0.26f, 0.16f, 0.05f, palette::Leaf);
            g.ellipse(0.66f, 0.26f, 0.16f, 0.05f, palette::LeafLight);
            break;
        case ItemType::Nails:
            for (int i = 0; i < 3; ++i) {
                // The nails start at 0.32, 0.48 and 0.64; each shaft leans 0.04 to the right, and
                // its head is drawn afterwards to cover the top end.
                const float x = 0.32f + 0.16f * static_cast<float>(i);
                g.line(x, 0.3f, x + 0.04f, 0.78f, palette::Metal, 0.04f);
                g.rect(x - 0.05f, 0.26f, x + 0.07f, 0.32f, palette::MetalDark, 0.01f);
            }
            break;
        case ItemType::Torch:
            g.line(0.5f, 0.86f, 0.5f, 0.4f, palette::WoodMid, 0.08f);
            flame(g, 0.5f, 0.42f, 1.f);
            break;
        case ItemType::StandingTorch:
            g.rect(0.36f, 0.82f, 0.64f, 0.88f, palette::WoodDark);
            g.line(0.5f, 0.84f, 0.5f, 0.38f, palette::WoodMid, 0.07f);
            flame(g, 0.5f, 0.4f, 0.9f);
            break;
        case ItemType::FloatingWoodenBox:
            box(g, palette::Driftwood);
            break;
        case ItemType::Chest:
            box(g, palette::WoodMid);
            g.rect(0.44f, 0.42f, 0.56f, 0.54f, palette::FireYellow, 0.02f);
            break;
        case ItemType::Table:
            furniture(g, 0);
            break;
        case ItemType::Bench:
            furniture(g, 1);
            break;
        case ItemType::Chair:
            furniture(g, 2);
            break;
        case ItemType::Bed:
            furniture(g, 3);
            break;
    }
}

// The palette colours' own alpha is ignored here; the given alpha is used unchanged for all three
// layers.
void drawCoin(ImDrawList* dl, ImVec2 center, float radiusPx, float alpha) {
    const auto c = [alpha](const Vec4& v, float k) {
        const Vec4 w = palette::shade(v, k);
        return ImGui::ColorConvertFloat4ToU32(ImVec4(w.x, w.y, w.z, alpha));
    };
    dl->AddCircleFilled(center, radiusPx, c(palette::FireOrange, 0.9f), 24);
    dl->AddCircleFilled(center, radiusPx * 0.8f, c(palette::FireYellow, 1.f), 24);
    // The width is held to at least one pixel so the inner ring survives on small coins: a radius
    // of 10 gives 1.2, a radius of 5 would give only 0.6.
    dl->AddCircle(center, radiusPx * 0.55f, c(palette::FireOrange, 1.f), 24, std::max(1.f, radiusPx * 0.12f));
}

}  // namespace theme
