// The slot index answers exactly as a walk over the build list would, whatever happened to the
// raft: duplicates refused, elements destroyed, taken off the grid, removed by peers.
#include <gtest/gtest.h>

#include <random>

#include "BuildFixture.h"

namespace {

using BT = BuildableType;

// Reference answers straight from the build list, as the queries are defined.
struct ListWalk {
    const BuildSystem& bs;
    template <class P>
    bool any(int x, int y, int z, P p) const {
        for (const auto& r : bs.build())
            if (const Buildable* b = r.get(); b && b->gridX == x && b->gridY == y && b->gridZ == z && p(*b))
                return true;
        return false;
    }
    bool typeAt(int x, int y, int z, BT t, int rot) const {
        return any(x, y, z, [&](const Buildable& b) { return b.type == t && b.rotIndex == rot; });
    }
    bool groundFree(int x, int y, int z) const {
        static const int kAx[4] = {0, -1, 0, 1}, kAz[4] = {-1, 0, 1, 0};
        for (const auto& r : bs.build()) {
            const Buildable* b = r.get();
            if (!b || !isGroundKind(b->type)) continue;
            if (b->gridX == x && b->gridY == y && b->gridZ == z) return false;
            if (b->type != BT::Stairs) continue;
            const int ro = ((b->rotIndex % 4) + 4) % 4;
            for (int k = 0; k <= 2; ++k)
                if ((y == b->gridY || y == b->gridY + 1) && x == b->gridX + kAx[ro] * k &&
                    z == b->gridZ + kAz[ro] * k)
                    return false;
            if (y == b->gridY + 1 && x == b->gridX - kAx[ro] && z == b->gridZ - kAz[ro]) return false;
        }
        return true;
    }
    int count(BT t) const {
        int n = 0;
        for (const auto& r : bs.build())
            if (r && r->type == t) ++n;
        return n;
    }
    const Buildable* first(BT t) const {
        for (const auto& r : bs.build())
            if (r && r->type == t) return r.get();
        return nullptr;
    }
    const Buildable* nearest(const Vec3& p, BT t, const int* lvl) const {
        const Buildable* best = nullptr;
        float bestD = 0;
        for (const auto& r : bs.build()) {
            const Buildable* b = r.get();
            if (!b || b->type != t || (lvl && b->gridY != *lvl)) continue;
            const float d = math::distance(p, b->slotPosition());
            if (!best || d < bestD) {
                best = b;
                bestD = d;
            }
        }
        return best;
    }
};

class GridIndex : public BuildFixture {
protected:
    void compareEverything(std::mt19937& rng) {
        const ListWalk w{*bs};
        for (int x = -3; x <= 3; ++x)
            for (int y = 0; y <= 2; ++y)
                for (int z = -3; z <= 3; ++z) {
                    SCOPED_TRACE(::testing::Message() << "slot " << x << "," << y << "," << z);
                    EXPECT_EQ(bs->isTileAtSlot(x, y, z),
                              w.any(x, y, z, [](auto& b) { return b.type == BT::Floor; }));
                    EXPECT_EQ(bs->isSlotFree(x, y, z), !w.any(x, y, z, [](auto&) { return true; }));
                    EXPECT_EQ(bs->isSlotFree_ignoreWalls(x, y, z),
                              !w.any(x, y, z, [](auto& b) { return !isWallLike(b.type); }));
                    EXPECT_EQ(bs->isSlotFree_ignoreWallsAndPillars(x, y, z),
                              !w.any(x, y, z, [](auto& b) { return !isSeeThroughForFloor(b.type); }));
                    EXPECT_EQ(bs->isWallAtSlot(x, y, z),
                              w.any(x, y, z, [](auto& b) { return isWallLike(b.type); }));
                    EXPECT_EQ(bs->canBuildOnSlot(x, y, z), w.groundFree(x, y, z));
                    for (int k = 0; k < kBuildableTypeCount; ++k) {
                        const BT t = static_cast<BT>(k);
                        EXPECT_EQ(bs->isBuildableOfTypeAt_anyrot(t, x, y, z),
                                  w.any(x, y, z, [t](auto& b) { return b.type == t; }));
                        for (int r = 0; r < 4; ++r)
                            EXPECT_EQ(bs->isTypeAtSlot(x, y, z, t, r), w.typeAt(x, y, z, t, r));
                    }
                    for (int r = 0; r < 4; ++r) {
                        static const int kDx[4] = {0, -3, 0, 3}, kDz[4] = {-3, 0, 3, 0};
                        EXPECT_EQ(bs->isAtStairsTop(x, y, z, r),
                                  w.typeAt(x - kDx[r], y - 1, z - kDz[r], BT::Stairs, r));
                    }
                }
        std::uniform_real_distribution<float> coord(-5.f, 5.f);
        for (int k = 0; k < kBuildableTypeCount; ++k) {
            const BT t = static_cast<BT>(k);
            EXPECT_EQ(bs->countBuildablesForType(t), w.count(t));
            EXPECT_EQ(bs->getFirstBuildable(t), w.first(t));
            // Points on the grid and half way between give many exact ties.
            for (int i = 0; i < 20; ++i) {
                const Vec3 p = i < 10 ? Vec3(std::round(coord(rng) * 2) / 2, std::round(coord(rng)),
                                             std::round(coord(rng) * 2) / 2)
                                      : Vec3(coord(rng) * 8, coord(rng), coord(rng) * 8);
                EXPECT_EQ(bs->getNearestBuildable(p, t), w.nearest(p, t, nullptr));
                for (int lvl = 0; lvl <= 2; ++lvl)
                    EXPECT_EQ(bs->getNearestBuildableOnLevel(p, t, lvl), w.nearest(p, t, &lvl));
            }
        }
    }
};

TEST_F(GridIndex, AgreesWithTheListWalkThroughSpawnsAndRemovals) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> xz(-3, 3), lvl(0, 2), kind(0, kBuildableTypeCount - 1), rot(0, 3),
        op(0, 9);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        for (int i = 0; i < 40; ++i) {
            const int o = op(rng);
            const auto& all = bs->build();
            if (o < 6 || all.empty()) {
                bs->spawnOnGrid(static_cast<BT>(kind(rng)), xz(rng), lvl(rng), xz(rng), rot(rng), false);
                continue;
            }
            Buildable* victim = all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)].get();
            switch (o) {
                case 6:
                    victim->health = 1, victim->applyDamage(5);
                    break;  // destroyed by damage
                case 7:
                    bs->removeBuildable(victim);
                    break;  // off the grid, object kept
                case 8:
                    bs->deleteOnGrid(victim->type, victim->gridX, victim->gridY, victim->gridZ,
                                     victim->rotIndex);
                    break;  // a peer's removal
                default:
                    Destroy(victim->gameObject());
                    break;  // gone some other way
            }
        }
        // Compare both before the frame ends (destroyed objects still pending) and after it.
        compareEverything(rng);
        frames(1);
        compareEverything(rng);
    }
}

TEST_F(GridIndex, RotationsOutsideAByteAnswerExactly) {
    // A damaged map or a stray record can carry any rotation; the slot keeps each one as it came,
    // in the packed places and in the side list of a crowded slot, as elements leave and others
    // move up.
    const int rots[] = {1000, 3, 127, -129, 256, -128};
    bs->spawnOnGrid(BT::Floor, 0, 0, 0, 0, false);
    for (int r : rots)
        bs->spawnOnGrid(BT::Wall, 0, 0, 0, r, false);
    auto check = [&] {
        const ListWalk w{*bs};
        for (int r : {1000, -128, 127, -129, 256, 3, 0, 232, -24, 1, -1, 128}) {
            SCOPED_TRACE(::testing::Message() << "rotation " << r);
            EXPECT_EQ(bs->isTypeAtSlot(0, 0, 0, BT::Wall, r), w.typeAt(0, 0, 0, BT::Wall, r));
            EXPECT_EQ(bs->isWallAtSlot(0, 0, 0, r), w.typeAt(0, 0, 0, BT::Wall, r));
            EXPECT_EQ(bs->isTypeAtSlot(0, 0, 0, BT::Floor, r), w.typeAt(0, 0, 0, BT::Floor, r));
        }
    };
    check();
    EXPECT_TRUE(bs->isTypeAtSlot(0, 0, 0, BT::Wall, 1000));
    bs->deleteOnGrid(BT::Floor, 0, 0, 0, 0);
    check();
    bs->deleteOnGrid(BT::Wall, 0, 0, 0, 1000);
    bs->deleteOnGrid(BT::Wall, 0, 0, 0, 127);
    check();
    EXPECT_FALSE(bs->isTypeAtSlot(0, 0, 0, BT::Wall, 1000));
    EXPECT_TRUE(bs->isTypeAtSlot(0, 0, 0, BT::Wall, -129));
    EXPECT_EQ(bs->build().size(), 4u);
}

TEST_F(GridIndex, NearestBreaksTiesByBuildOrder) {
    // Four floors at equal distance from the centre point; the first spawned wins, and after it
    // goes, the next one in list order.
    lay({{BT::Floor, 1, 0, 0, 0},
         {BT::Floor, -1, 0, 0, 0},
         {BT::Floor, 0, 0, 1, 0},
         {BT::Floor, 0, 0, -1, 0}});
    const Vec3 centre{0, 0, 0};
    Buildable* first = bs->getNearestBuildableOnLevel(centre, BT::Floor, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gridX, 1);
    bs->removeBuildable(first);
    Buildable* second = bs->getNearestBuildableOnLevel(centre, BT::Floor, 0);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->gridX, -1);
    EXPECT_EQ(bs->getNearestBuildableOnLevel(centre, BT::Floor, 1), nullptr);
}

TEST_F(GridIndex, NearestFindsFarRaftsAcrossChunks) {
    // A long line of floors with a gap: the query from far away still finds the true nearest.
    for (int x = -40; x <= 40; ++x)
        if (x < -3 || x > 9) bs->spawnOnGrid(BT::Floor, x, 0, 0, 0, false);
    const ListWalk w{*bs};
    for (const Vec3 p : {Vec3(3, 0, 0), Vec3(5.4f, 0, 30), Vec3(-300, 0, 2), Vec3(0, 10, -100)})
        EXPECT_EQ(bs->getNearestBuildableOnLevel(p, BT::Floor, 0), w.nearest(p, BT::Floor, nullptr));
}

TEST_F(GridIndex, NearestOnAWideRaftWithHolesAgreesWithTheListWalk) {
    // Scattered floors over some thirty chunks on two levels, some of them emptied again: points
    // inside, on the rim, in the holes and far out, on the grid (ties) and between.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> xz(-30, 30), lvl(0, 1), keep(0, 3);
    for (int i = 0; i < 600; ++i)
        bs->spawnOnGrid(BT::Floor, xz(rng), lvl(rng), xz(rng), 0, false);
    for (int x = -12; x <= 5; ++x)
        for (int z = -4; z <= 9; ++z)
            for (int y = 0; y <= 1; ++y)
                bs->deleteOnGrid(BT::Floor, x, y, z, 0);
    frames(1);
    const ListWalk w{*bs};
    std::uniform_real_distribution<float> coord(-80.f, 80.f);
    for (int i = 0; i < 300; ++i) {
        const Vec3 p =
            i % 2 ? Vec3(std::round(coord(rng) / 2), std::round(coord(rng) / 40), std::round(coord(rng) / 2))
                  : Vec3(coord(rng), coord(rng) / 20, coord(rng));
        SCOPED_TRACE(::testing::Message() << "point " << p.x << "," << p.y << "," << p.z);
        for (int l = 0; l <= 1; ++l)
            EXPECT_EQ(bs->getNearestBuildableOnLevel(p, BT::Floor, l), w.nearest(p, BT::Floor, &l));
        EXPECT_EQ(bs->getNearestBuildable(p, BT::Floor), w.nearest(p, BT::Floor, nullptr));
    }
}

}  // namespace
