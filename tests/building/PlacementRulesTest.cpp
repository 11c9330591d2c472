// The placement rules, one table row per situation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BuildFixture.h"

namespace {

using BT = BuildableType;

// A row plays out in one go: the raft is laid, kind is picked with rotIn as its starting rotation,
// and canPlace is asked about slot (x, y, z). The answer is held against allowed, and the rotation
// left behind against rotOut. The rows fill these fields by position, so a change in the order
// here shifts the meaning of the whole table.
struct Case {
    // Ends up as the last part of the test's name, so GoogleTest needs it to be unique within the
    // table and made of letters, digits and underscores.
    const char* name;
    // Laid as given, without asking the rules: UpperFloorOnWall, for instance, has a wall with no
    // floor under it. A tile reads kind, x, y, z, rotation.
    std::vector<BuildFixture::Tile> raft;
    BT kind;
    // y is the level, x and z are the cell on it. Negative cells are valid, such as z = -1 in
    // UpperFloorInStairSpace.
    int x, y, z;
    // Rotations are quarter turns numbered 0 to 3. The search for a rotation that fits starts from
    // this one.
    int rotIn;
    bool allowed;
    // In every refused row this equals rotIn: when no rotation fits, the search has to hand back
    // the one it started from. In an allowed row it is the first rotation that fits, counting up
    // from rotIn and wrapping from 3 to 0.
    int rotOut;
};

// Three floors in a row along z (x = 0, z = 0..2) and along x (x = 0..2, z = 0).
const std::vector<BuildFixture::Tile> kRowZ = {
    {BT::Floor, 0, 0, 0, 0}, {BT::Floor, 0, 0, 1, 0}, {BT::Floor, 0, 0, 2, 0}};
// A stair on this row has to turn, since there is no run of floors along z. At (2, 0, 0) rotation
// 0 would need floors at z = -1 and -2, so the search moves on to rotation 1, which runs over x =
// 2, 1, 0.
const std::vector<BuildFixture::Tile> kRowX = {
    {BT::Floor, 0, 0, 0, 0}, {BT::Floor, 1, 0, 0, 0}, {BT::Floor, 2, 0, 0, 0}};
// This and the two rows of floors must stay above kCases: namespace-scope objects that need
// run-time initialisation are set up in the order they are defined in a file, and the table copies
// from them.
const BuildFixture::Tile kFloor0{BT::Floor, 0, 0, 0, 0};

// Joins two tile lists into one raft. The first is taken by value, so the caller's list stays as
// it was.
std::vector<BuildFixture::Tile> with(std::vector<BuildFixture::Tile> a,
                                     const std::vector<BuildFixture::Tile>& b) {
    // Duplicates are kept here; the size check in the test is what catches them.
    // StairsTakenRotationTurns joins 2 and 4 tiles into a raft of 6: floors from z = -2 to 2 and a
    // stair of rotation 0 that forces the new one round to rotation 2.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each row should have one reason for its answer. UpperFloorInStairSpace therefore adds a floor at
// (1, 1, -1): it would hold the new floor, so the refusal can come from the stair alone. For rows
// that turn, trace the search: BalustradeBesideBalustradeTurns starts at 3, finds it taken and
// wraps to 0, while StairsRot2FromRot0 starts at 0, lacks floors towards lower z and then lower x,
// and settles on 2 with floors at z = 0, 1, 2.
const Case kCases[] = {
    // Floors on level 0: held by a neighbour that is not see-through.
    {"FloorNextToFloor", {kFloor0}, BT::Floor, 1, 0, 0, 0, true, 0},
    {"FloorAlone", {}, BT::Floor, 0, 0, 0, 0, false, 0},
    {"FloorOverFloor", {kFloor0}, BT::Floor, 0, 0, 0, 0, false, 0},
    {"FloorOverCatcher",
     {{BT::Floor_Catcher, 0, 0, 0, 0}, {BT::Floor, 1, 0, 0, 0}},
     BT::Floor,
     0,
     0,
     0,
     0,
     false,
     0},
    {"FloorNextToWallOnly", {{BT::Wall, 1, 0, 0, 0}}, BT::Floor, 0, 0, 0, 0, false, 0},
    {"FloorNextToPillarOnly", {{BT::Pillar, 0, 0, 1, 0}}, BT::Floor, 0, 0, 0, 0, false, 0},
    {"FloorNextToBeamOnly", {{BT::PillarHorizontal, 0, 0, -1, 0}}, BT::Floor, 0, 0, 0, 0, false, 0},
    {"FloorNextToBalustrade", {{BT::WallBalustrade, -1, 0, 0, 0}}, BT::Floor, 0, 0, 0, 0, true, 0},
    {"FloorNextToLadder", {{BT::Ladder, 0, 0, -1, 0}}, BT::Floor, 0, 0, 0, 0, true, 0},
    {"FloorNextToCatcher", {{BT::Floor_Catcher, 0, 0, 1, 0}}, BT::Floor, 0, 0, 0, 0, true, 0},
    {"FloorDiagonalOnly", {{BT::Floor, 1, 0, 1, 0}}, BT::Floor, 0, 0, 0, 0, false, 0},
    // Floors above level 0: held from below.
    {"UpperFloorOnWall", {{BT::Wall, 0, 0, 0, 2}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorOnWindow", {{BT::WallWithWindow, 0, 0, 0, 1}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorOnDoor", {{BT::Door, 0, 0, 0, 3}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorOnBalustrade", {{BT::WallBalustrade, 0, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, false, 0},
    {"UpperFloorOnLadderBelow", {{BT::Ladder, 0, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorLadderWest", {{BT::Ladder, -1, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorLadderEast", {{BT::Ladder, 1, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorLadderSouth", {{BT::Ladder, 0, 0, -1, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorLadderNorth", {{BT::Ladder, 0, 0, 1, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorLadderDiagonal", {{BT::Ladder, 1, 0, 1, 0}}, BT::Floor, 0, 1, 0, 0, false, 0},
    {"UpperFloorWallOfNeighbourBelow", {{BT::Wall, 1, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, false, 0},
    {"UpperFloorOnPillar", {{BT::Pillar, 0, 0, 0, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorNeighbourFloor", {{BT::Floor, 1, 1, 0, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorNothing", {kFloor0}, BT::Floor, 0, 1, 0, 0, false, 0},
    {"UpperFloorOnStairTop", {{BT::Stairs, 0, 0, 3, 0}}, BT::Floor, 0, 1, 0, 0, true, 0},
    {"UpperFloorInStairSpace",
     {{BT::Stairs, 0, 0, 1, 0}, {BT::Floor, 1, 1, -1, 0}},
     BT::Floor,
     0,
     1,
     -1,
     0,
     false,
     0},
    {"UpperFloorBehindStairFoot",
     {{BT::Stairs, 0, 0, 1, 0}, {BT::Floor, 1, 1, 2, 0}},
     BT::Floor,
     0,
     1,
     2,
     0,
     false,
     0},
    {"LowerFloorInStairSpace",
     {{BT::Stairs, 0, 0, 1, 0}, {BT::Floor, 1, 0, 0, 0}},
     BT::Floor,
     0,
     0,
     0,
     0,
     false,
     0},
    // Catchers: level 0 only, next to anything.
    {"CatcherNextToFloor", {kFloor0}, BT::Floor_Catcher, 0, 0, 1, 0, true, 0},
    {"CatcherNextToWallOnly", {{BT::Wall, 1, 0, 0, 0}}, BT::Floor_Catcher, 0, 0, 0, 0, true, 0},
    {"CatcherAlone", {}, BT::Floor_Catcher, 0, 0, 0, 0, false, 0},
    {"CatcherOverFloor", {kFloor0, {BT::Floor, 1, 0, 0, 0}}, BT::Floor_Catcher, 0, 0, 0, 0, false, 0},
    {"CatcherUpstairs",
     {{BT::Floor, 0, 1, 0, 0}, {BT::Pillar, 0, 0, 1, 0}},
     BT::Floor_Catcher,
     0,
     1,
     1,
     0,
     false,
     0},
    // Stairs: three floors along the run, each rotation reached by trying.
    {"StairsRot0", kRowZ, BT::Stairs, 0, 0, 2, 0, true, 0},
    {"StairsRot1FromRot0", kRowX, BT::Stairs, 2, 0, 0, 0, true, 1},
    {"StairsRot2FromRot0", kRowZ, BT::Stairs, 0, 0, 0, 0, true, 2},
    {"StairsRot3FromRot2", kRowX, BT::Stairs, 0, 0, 0, 2, true, 3},
    {"StairsTwoFloorsOnlyKeepsRotation",
     {{BT::Floor, 0, 0, 1, 0}, {BT::Floor, 0, 0, 2, 0}},
     BT::Stairs,
     0,
     0,
     2,
     1,
     false,
     1},
    {"StairsCatcherIsNoFloor",
     {{BT::Floor, 0, 0, 0, 0}, {BT::Floor_Catcher, 0, 0, 1, 0}, {BT::Floor, 0, 0, 2, 0}},
     BT::Stairs,
     0,
     0,
     2,
     0,
     false,
     0},
    {"StairsTakenRotationTurns",
     with({{BT::Floor, 0, 0, -1, 0}, {BT::Floor, 0, 0, -2, 0}},
          {kFloor0, {BT::Floor, 0, 0, 1, 0}, {BT::Floor, 0, 0, 2, 0}, {BT::Stairs, 0, 0, 0, 0}}),
     BT::Stairs, 0, 0, 0, 0, true, 2},
    // Walls on a floor: one of each kind per rotation; wall-likes share the rotations.
    {"WallOnFloor", {kFloor0}, BT::Wall, 0, 0, 0, 0, true, 0},
    {"WallRotationTakenTurns", {kFloor0, {BT::Wall, 0, 0, 0, 0}}, BT::Wall, 0, 0, 0, 0, true, 1},
    {"WallNextToWindowTurns", {kFloor0, {BT::WallWithWindow, 0, 0, 0, 0}}, BT::Wall, 0, 0, 0, 0, true, 1},
    {"DoorNextToWallTurns", {kFloor0, {BT::Wall, 0, 0, 0, 1}}, BT::Door, 0, 0, 0, 1, true, 2},
    {"BalustradeBesideWallTurns", {kFloor0, {BT::Wall, 0, 0, 0, 0}}, BT::WallBalustrade, 0, 0, 0, 0, true, 1},
    {"WallBesideBalustrade", {kFloor0, {BT::WallBalustrade, 0, 0, 0, 0}}, BT::Wall, 0, 0, 0, 0, true, 0},
    {"BalustradeBesideBalustradeTurns",
     {kFloor0, {BT::WallBalustrade, 0, 0, 0, 3}},
     BT::WallBalustrade,
     0,
     0,
     0,
     3,
     true,
     0},
    {"WallAllRotationsTakenKeepsRotation",
     {kFloor0,
      {BT::Wall, 0, 0, 0, 0},
      {BT::Door, 0, 0, 0, 1},
      {BT::WallWithWindow, 0, 0, 0, 2},
      {BT::Wall, 0, 0, 0, 3}},
     BT::Wall,
     0,
     0,
     0,
     2,
     false,
     2},
    // Walls without a floor: only on top of a wall-like of the same rotation.
    {"WallWithoutFloorRefused", {}, BT::Wall, 0, 0, 0, 3, false, 3},
    {"UpperWallOnWallTurnsToIt", {{BT::Wall, 0, 0, 0, 1}}, BT::Wall, 0, 1, 0, 0, true, 1},
    {"UpperWindowOnDoor", {{BT::Door, 0, 0, 0, 2}}, BT::WallWithWindow, 0, 1, 0, 2, true, 2},
    {"UpperWallOnBalustradeRefused", {{BT::WallBalustrade, 0, 0, 0, 0}}, BT::Wall, 0, 1, 0, 0, false, 0},
    {"UpperWallAboveTakenRotationRefused",
     {{BT::Wall, 0, 0, 0, 1}, {BT::Door, 0, 1, 0, 1}},
     BT::Wall,
     0,
     1,
     0,
     1,
     false,
     1},
    {"UpperBalustradeOnWall", {{BT::Wall, 0, 0, 0, 0}}, BT::WallBalustrade, 0, 1, 0, 0, true, 0},
    // Pillars: on a floor or on a pillar.
    {"PillarOnFloor", {kFloor0}, BT::Pillar, 0, 0, 0, 0, true, 0},
    {"PillarTwice", {kFloor0, {BT::Pillar, 0, 0, 0, 0}}, BT::Pillar, 0, 0, 0, 0, false, 0},
    {"PillarOnPillar", {kFloor0, {BT::Pillar, 0, 0, 0, 0}}, BT::Pillar, 0, 1, 0, 0, true, 0},
    {"PillarOnCatcher", {{BT::Floor_Catcher, 0, 0, 0, 0}}, BT::Pillar, 0, 0, 0, 0, false, 0},
    {"PillarOnWall", {{BT::Wall, 0, 0, 0, 0}}, BT::Pillar, 0, 1, 0, 0, false, 0},
    // Horizontal pillars along z (rotation 0 or 2): held by walls across z or by a pillar.
    {"BeamOnPillar", {{BT::Pillar, 0, 0, 0, 0}}, BT::PillarHorizontal, 0, 0, 0, 3, true, 3},
    {"BeamZOnOwnWall0", {{BT::Wall, 0, 0, 0, 0}}, BT::PillarHorizontal, 0, 0, 0, 0, true, 0},
    {"BeamZOnOwnWall2", {{BT::Wall, 0, 0, 0, 2}}, BT::PillarHorizontal, 0, 0, 0, 2, true, 2},
    {"BeamZOnOwnWall1Refused", {{BT::Wall, 0, 0, 0, 1}}, BT::PillarHorizontal, 0, 0, 0, 0, false, 0},
    {"BeamZOnWindowRefused", {{BT::WallWithWindow, 0, 0, 0, 0}}, BT::PillarHorizontal, 0, 0, 0, 0, false, 0},
    {"BeamZWall0North", {{BT::Wall, 0, 0, 1, 0}}, BT::PillarHorizontal, 0, 0, 0, 0, true, 0},
    {"BeamZWall2NorthRefused", {{BT::Wall, 0, 0, 1, 2}}, BT::PillarHorizontal, 0, 0, 0, 0, false, 0},
    {"BeamZWall2South", {{BT::Wall, 0, 0, -1, 2}}, BT::PillarHorizontal, 0, 0, 0, 2, true, 2},
    {"BeamZWall0SouthRefused", {{BT::Wall, 0, 0, -1, 0}}, BT::PillarHorizontal, 0, 0, 0, 0, false, 0},
    {"BeamZBeamNorth", {{BT::PillarHorizontal, 0, 0, 1, 2}}, BT::PillarHorizontal, 0, 0, 0, 0, true, 0},
    {"BeamZBeamSouth", {{BT::PillarHorizontal, 0, 0, -1, 0}}, BT::PillarHorizontal, 0, 0, 0, 2, true, 2},
    {"BeamZCrossBeamRefused",
     {{BT::PillarHorizontal, 0, 0, 1, 1}},
     BT::PillarHorizontal,
     0,
     0,
     0,
     0,
     false,
     0},
    {"BeamZWallEastRefused", {{BT::Wall, 1, 0, 0, 1}}, BT::PillarHorizontal, 0, 0, 0, 0, false, 0},
    {"BeamTwiceRefused",
     {{BT::Pillar, 0, 0, 0, 0}, {BT::PillarHorizontal, 0, 0, 0, 0}},
     BT::PillarHorizontal,
     0,
     0,
     0,
     0,
     false,
     0},
    {"BeamOppositeTwiceRefused",
     {{BT::Pillar, 0, 0, 0, 0}, {BT::PillarHorizontal, 0, 0, 0, 0}},
     BT::PillarHorizontal,
     0,
     0,
     0,
     2,
     false,
     2},
    {"BeamAcrossBeamOnPillar",
     {{BT::Pillar, 0, 0, 0, 0}, {BT::PillarHorizontal, 0, 0, 0, 0}},
     BT::PillarHorizontal,
     0,
     0,
     0,
     1,
     true,
     1},
    // Horizontal pillars along x (rotation 1 or 3).
    {"BeamXOnOwnWall3", {{BT::Wall, 0, 0, 0, 3}}, BT::PillarHorizontal, 0, 0, 0, 1, true, 1},
    {"BeamXOnOwnWall0Refused", {{BT::Wall, 0, 0, 0, 0}}, BT::PillarHorizontal, 0, 0, 0, 1, false, 1},
    {"BeamXWall1East", {{BT::Wall, 1, 0, 0, 1}}, BT::PillarHorizontal, 0, 0, 0, 3, true, 3},
    {"BeamXWall3EastRefused", {{BT::Wall, 1, 0, 0, 3}}, BT::PillarHorizontal, 0, 0, 0, 1, false, 1},
    {"BeamXWall3West", {{BT::Wall, -1, 0, 0, 3}}, BT::PillarHorizontal, 0, 0, 0, 1, true, 1},
    {"BeamXDoorWestRefused", {{BT::Door, -1, 0, 0, 3}}, BT::PillarHorizontal, 0, 0, 0, 1, false, 1},
    {"BeamXBeamEast", {{BT::PillarHorizontal, 1, 0, 0, 3}}, BT::PillarHorizontal, 0, 0, 0, 1, true, 1},
    {"BeamXBeamWest", {{BT::PillarHorizontal, -1, 0, 0, 1}}, BT::PillarHorizontal, 0, 0, 0, 3, true, 3},
    {"BeamXBeamNorthRefused",
     {{BT::PillarHorizontal, 0, 0, 1, 1}},
     BT::PillarHorizontal,
     0,
     0,
     0,
     1,
     false,
     1},
    // Ladders: on a floor, or on a ladder facing the same axis.
    {"LadderOnFloor", {kFloor0}, BT::Ladder, 0, 0, 0, 2, true, 2},
    {"LadderTwice", {kFloor0, {BT::Ladder, 0, 0, 0, 1}}, BT::Ladder, 0, 0, 0, 3, false, 3},
    {"LadderOnLadder", {{BT::Ladder, 0, 0, 0, 1}}, BT::Ladder, 0, 1, 0, 1, true, 1},
    {"LadderOnOppositeLadder", {{BT::Ladder, 0, 0, 0, 1}}, BT::Ladder, 0, 1, 0, 3, true, 3},
    {"LadderOnCrossLadderRefused", {{BT::Ladder, 0, 0, 0, 1}}, BT::Ladder, 0, 1, 0, 0, false, 0},
    {"LadderInMidAirRefused", {}, BT::Ladder, 0, 1, 0, 0, false, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The fixture brings the raft helpers and the build system, the parameter interface brings
// GetParam with the row.
class PlacementRules : public BuildFixture, public ::testing::WithParamInterface<Case> {};

// The order matters: canPlace does more than answer, it also moves chosenRotIndex and turns the
// preview, so both are read after it.
TEST_P(PlacementRules, DecidesAndTurns) {
    const Case& c = GetParam();
    lay(c.raft);
    // A raft with fewer pieces than the row lists would test another situation than its name says.
    // ASSERT ends the row here, before any rule is judged on it.
    ASSERT_EQ(bs->build().size(), c.raft.size()) << "the test raft itself has a duplicate";
    // Has to come before canPlace, which takes its kind and starting rotation from this selection
    // and gets just the slot as arguments.
    select(c.kind, c.rotIn);
    // EXPECT rather than ASSERT, so a wrong answer still lets the rotation be reported, which
    // often shows which rotation the search stopped at.
    EXPECT_EQ(bs->canPlace(c.x, c.y, c.z), c.allowed);
    // Checked for refused rows too: WallAllRotationsTakenKeepsRotation starts at 2, finds four
    // taken rotations and must end at 2 again.
    EXPECT_EQ(bs->chosenRotIndex, c.rotOut);
    // The preview follows the rotation the rules settled on.
    const float yaw = bs->tempObject->transform().eulerAngles().y;
    // One rotation step is 90 degrees, so rotOut 3 has to show as a yaw of 270. The tolerance
    // absorbs the rounding of turning a rotation into Euler angles.
    EXPECT_NEAR(math::deltaAngle(yaw, static_cast<float>(c.rotOut) * 90.f), 0.f, 0.01f);
}

// Makes one test per row, named like Table/PlacementRules.DecidesAndTurns/FloorAlone, so that a
// single situation can be run through a filter.
INSTANTIATE_TEST_SUITE_P(Table, PlacementRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The ground of a slot under and around a stair in (0, 0, 0), for every rotation: the three cells
// of its run on both levels and the cell behind its foot one level up are taken; the landing is
// free and is the stair's top.
struct StairCell {
    // r is the rotation of the stair, x, y, z the slot that is asked about. As the stair stands at
    // the origin, the slot is also the offset from it.
    int r, x, y, z;
    // Two separate answers: a free slot need not be a landing, as (0, 0, 1) behind a stair of
    // rotation 0 shows, but each landing in the table is free.
    bool groundFree, isTop;
};

// The run goes towards lower z for rotation 0, lower x for 1, higher z for 2 and higher x for 3.
// The landing lies three cells along it and one level up: (0, 1, -3) for rotation 0, (3, 1, 0) for
// rotation 3. Rotation 0 lists its seven taken cells in full, the others a selection. Rows such as
// rotation 2 with (0, 1, -3) ask for the landing of the opposite stair, which catches a swapped
// direction.
const StairCell kStairCells[] = {
    {0, 0, 0, 0, false, false},  {0, 0, 0, -1, false, false}, {0, 0, 0, -2, false, false},
    {0, 0, 1, 0, false, false},  {0, 0, 1, -1, false, false}, {0, 0, 1, -2, false, false},
    {0, 0, 1, 1, false, false},  {0, 0, 0, 1, true, false},   {0, 0, 1, -3, true, true},
    {0, 0, 0, -3, true, false},  {0, 1, 1, -1, true, false},  {0, 0, 2, -1, true, false},
    {1, 0, 0, 0, false, false},  {1, -1, 0, 0, false, false}, {1, -2, 0, 0, false, false},
    {1, -1, 1, 0, false, false}, {1, -2, 1, 0, false, false}, {1, 1, 1, 0, false, false},
    {1, 1, 0, 0, true, false},   {1, -3, 1, 0, true, true},   {1, 0, 1, -3, true, false},
    {2, 0, 0, 2, false, false},  {2, 0, 1, 1, false, false},  {2, 0, 1, -1, false, false},
    {2, 0, 0, -1, true, false},  {2, 0, 1, 3, true, true},    {2, 0, 1, -3, true, false},
    {3, 2, 0, 0, false, false},  {3, 1, 1, 0, false, false},  {3, -1, 1, 0, false, false},
    {3, -1, 0, 0, true, false},  {3, 3, 1, 0, true, true},    {3, -3, 1, 0, true, false},
};

// Puts the rotation and slot into failure messages in readable form; found by GoogleTest in the
// same way as the overload for Case.
void PrintTo(const StairCell& c, std::ostream* os) {
    *os << "stair rotation " << c.r << ", slot " << c.x << "," << c.y << "," << c.z;
}

class StairGround : public BuildFixture, public ::testing::WithParamInterface<StairCell> {};

// Asks the two slot queries directly, without selecting a kind or going through canPlace, so a
// failure here points at the stair geometry and not at the rules built on it.
TEST_P(StairGround, SpaceLandingAndBlockedCell) {
    const StairCell& c = GetParam();
    // The stair is laid without floors, so a slot that is not free can be blocked by nothing but
    // the stair.
    lay({{BT::Stairs, 0, 0, 0, c.r}});
    EXPECT_EQ(bs->canBuildOnSlot(c.x, c.y, c.z), c.groundFree);
    // With -1 the answer has to be right whatever the stair's rotation is; with a rotation given,
    // as in the next two checks, the stair must also have that one.
    EXPECT_EQ(bs->isAtStairsTop(c.x, c.y, c.z, -1), c.isTop);
    EXPECT_EQ(bs->isAtStairsTop(c.x, c.y, c.z, c.r), c.isTop);
    // The modulo wraps rotation 3 to 0. Asked for the wrong rotation, even the real landing must
    // be denied.
    EXPECT_FALSE(bs->isAtStairsTop(c.x, c.y, c.z, (c.r + 1) % 4));
}

INSTANTIATE_TEST_SUITE_P(AllRotations, StairGround, ::testing::ValuesIn(kStairCells),
                         [](const ::testing::TestParamInfo<StairCell>& i) {
                             // GoogleTest allows no minus sign in a test name, so a negative
                             // coordinate gets an m in front: -3 becomes m3.
                             auto n = [](int v) {
                                 return v < 0 ? "m" + std::to_string(-v) : std::to_string(v);
                             };
                             const StairCell& c = i.param;
                             // The underscores keep neighbouring numbers apart and the names
                             // unique: rotation 0 with slot (0, 1, -3) gives r0_0_1_m3.
                             return "r" + std::to_string(c.r) + "_" + n(c.x) + "_" + n(c.y) + "_" + n(c.z);
                         });

}  // namespace
