// The kinds' names and numbers: map files and datagrams carry the numbers; the map tool, the
// state dump and scripts read and write the names.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>

#include "kinds/BuildableType.h"
#include "kinds/ItemType.h"

namespace {

// Every number below `count` has a name no other kind has, and that name reads back to it.
template <class Kind>
void expectNamesOfTheirOwn(int count, std::string_view (*name)(Kind),
                           std::optional<Kind> (*fromName)(std::string_view)) {
    std::set<std::string_view> seen;
    for (int i = 0; i < count; ++i) {
        const auto k = static_cast<Kind>(i);
        const std::string_view n = name(k);
        EXPECT_FALSE(n.empty()) << "kind " << i;
        EXPECT_TRUE(seen.insert(n).second) << n << " names two kinds";
        EXPECT_EQ(fromName(n), k) << n;
    }
}

}  // namespace

TEST(KindNames, EveryKindHasANameOfItsOwnThatReadsBack) {
    expectNamesOfTheirOwn(kItemTypeCount, itemTypeName, itemTypeFromName);
    expectNamesOfTheirOwn(kBuildableTypeCount, buildableTypeName, buildableTypeFromName);
}

TEST(KindNames, StoredNumbersKeepTheirKinds) {
    const std::pair<int, const char*> items[] = {
        {0, "None"},   {1, "Plank"}, {11, "WaterPurifier"},   {20, "SeedPot"},
        {33, "Chest"}, {34, "Bed"},  {35, "TotalItemsCount"},
    };
    for (auto [number, name] : items)
        EXPECT_EQ(itemTypeName(static_cast<ItemType>(number)), name) << number;
    EXPECT_EQ(kItemTypeCount, 36);
    const std::pair<int, const char*> elements[] = {
        {0, "Bad"}, {1, "Floor"}, {4, "Floor_Catcher"}, {10, "Ladder"}};
    for (auto [number, name] : elements)
        EXPECT_EQ(buildableTypeName(static_cast<BuildableType>(number)), name) << number;
    EXPECT_EQ(kBuildableTypeCount, static_cast<int>(BuildableType::Ladder) + 1);
}

TEST(KindNames, NumbersAndNamesOutsideTheEnumerationsHaveNoKind) {
    for (int v : {-1, kItemTypeCount, 1000})
        EXPECT_TRUE(itemTypeName(static_cast<ItemType>(v)).empty()) << v;
    for (int v : {-1, kBuildableTypeCount, 1000})
        EXPECT_TRUE(buildableTypeName(static_cast<BuildableType>(v)).empty()) << v;
    for (const char* n : {"", "plank", "Plank ", "Floor"})
        EXPECT_FALSE(itemTypeFromName(n).has_value()) << '"' << n << '"';
    for (const char* n : {"", "floor", "Plank"})
        EXPECT_FALSE(buildableTypeFromName(n).has_value()) << '"' << n << '"';
}
