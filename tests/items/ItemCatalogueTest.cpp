// The catalogue as the player meets it: names, message names, icons, prices and properties.
#include <gtest/gtest.h>

#include "core/CreateMonoGO.h"
#include "items/IconData.h"
#include "items/ItemSystem.h"
#include "items/PlayerTexts.h"
#include "items/ReadableName.h"
#include "support/GameFixture.h"

namespace {

// What one kind is expected to show. The display name comes from the item's info record and may be
// absent, while the message name comes from TOCH and exists even for kinds without a record, such
// as Barrel. The two can differ, as for Hook, so neither can stand in for the other.
struct KindRow {
    ItemType type;
    const char* displayName;  // nullptr: no display record
    const char* messageName;
    const char* icon;
    int price;
    bool usable;
    bool placeable;
};

// One row per kind, in enumeration order.
const KindRow kCatalogue[] = {
    {ItemType::None, nullptr, "", "hand", 15, true, false},
    {ItemType::Plank, "木板", "木板", "plank", 4, false, false},
    {ItemType::Barrel, nullptr, "水桶", "barrel", 15, true, false},
    {ItemType::Scrap, "废料", "废料", "scrap", 4, false, false},
    {ItemType::Leaves, "树叶", "树叶", "leaves", 3, false, false},
    {ItemType::Hammer, "锤子", "锤子", "hammer", 28, true, false},
    {ItemType::Hook, "钩", "钩子", "hook", 24, true, false},
    {ItemType::Rope, "绳索", "绳索", "rope", 6, false, false},
    {ItemType::EmptyMug, "马克杯", "马克杯", "mug", 8, true, false},
    {ItemType::FishingRod, "钓竿", "钓竿", "fishing_rod", 24, true, false},
    {ItemType::Spear, "矛", "矛", "spear", 30, true, false},
    {ItemType::WaterPurifier, "净水器", "净水器", "water_purifier", 22, true, true},
    {ItemType::Cooker, "炊具", "炊具", "cooker", 30, true, true},
    {ItemType::Axe, "斧", "斧头", "axe", 36, true, false},
    {ItemType::SaltWaterMug, "盐水", "盐水杯", "mug", 15, true, false},
    {ItemType::DrinkableWaterMug, "水", "饮用水水杯", "mug", 15, true, false},
    {ItemType::CodFish, "鳕鱼", "鳕鱼", "fish", 4, true, false},
    {ItemType::CookedCodFish, "熟鳕鱼", "熟鳕鱼", "fish", 6, true, false},
    {ItemType::Potato, "土豆", "土豆", "potato", 4, true, false},
    {ItemType::CookedPotato, "煮熟的土豆", "熟土豆", "potato", 6, true, false},
    {ItemType::SeedPot, "种子盆", "种子盆", "seed_pot", 26, true, true},
    {ItemType::TenchFish, "丁鱼", "丁鱼", "fish", 4, true, false},
    {ItemType::CookedTenchFish, "熟丁鱼", "熟丁鱼", "fish", 6, true, false},
    {ItemType::Seeds, "棕榈种子", "种子", "seeds", 15, true, false},
    {ItemType::PalmBox, "棕榈盒子", "棕榈盒子", "defaultico", 52, true, true},
    {ItemType::Crowbar, "撬棍", "撬棍", "crowbar", 42, true, false},
    {ItemType::Nails, "钉子", "钉子", "nails", 8, false, false},
    {ItemType::Torch, "火把", "火把", "torch", 44, true, false},
    {ItemType::FloatingWoodenBox, nullptr, "浮动木箱", "defaultico", 15, true, false},
    {ItemType::Table, "桌子", "桌子", "table", 150, true, true},
    {ItemType::Bench, "长椅", "长椅", "bench", 78, true, true},
    {ItemType::Chair, "椅子", "椅子", "chair", 78, true, true},
    {ItemType::StandingTorch, "火炬", "火炬", "torch", 78, true, true},
    {ItemType::Chest, "箱子", "箱子", "chest", 86, true, true},
    {ItemType::Bed, "床", "床", "bed", 140, true, true},
    {ItemType::TotalItemsCount, nullptr, "道具总数", "defaultico", 15, true, false},
};

}  // namespace

class ItemCatalogueTest : public GameFixture {};

TEST_F(ItemCatalogueTest, EveryKindHasItsNamesIconPriceAndProperties) {
    ASSERT_EQ(std::size(kCatalogue), static_cast<size_t>(kItemTypeCount));
    ASSERT_NE(IconData::Singleton, nullptr);
    for (const KindRow& r : kCatalogue) {
        // Adds the kind's name to each failure, since all rows run through the same checks.
        SCOPED_TRACE(std::string(itemTypeName(r.type)));
        const auto info = ItemSystem::API_GetItemInfo(r.type);
        // Whether a record exists has to agree with the row before names are compared. Past this
        // line a record implies a display name that isn't null, so the comparison below is valid.
        ASSERT_EQ(info.has_value(), r.displayName != nullptr);
        if (info) {
            EXPECT_EQ(info->Name, r.displayName);
        }
        EXPECT_EQ(CreateMonoGO::TOCH(r.type), r.messageName);
        EXPECT_EQ(IconData::Singleton->iconFor(r.type), r.icon);
        EXPECT_EQ(ItemSystem::getGoldValue(r.type), r.price);
        EXPECT_EQ(ItemSystem::isItemUseable(r.type), r.usable);
        EXPECT_EQ(ItemSystem::isPlaceable(r.type), r.placeable);
    }
}

TEST_F(ItemCatalogueTest, ValuesOutsideTheEnumerationHaveNoNameAndTheDefaultIcon) {
    // Kinds run from 0 to 35, so these are the values just below, just above and far beyond. Each
    // lookup has to cope with them without indexing its table: an empty name, the default icon and
    // no record.
    for (int v : {-1, 36, 1000}) {
        EXPECT_EQ(CreateMonoGO::TOCH(static_cast<ItemType>(v)), "");
        EXPECT_EQ(IconData::Singleton->iconFor(static_cast<ItemType>(v)), "defaultico");
        EXPECT_FALSE(ItemSystem::API_GetItemInfo(static_cast<ItemType>(v)).has_value());
    }
}

TEST(ReadableNameTest, EnumerationNamesReadAsWords) {
    // A space goes before a capital that follows a small letter, and on both sides of a number. A
    // run of capitals stays together, except that its last one starts the next word when small
    // letters follow: HTTPServer splits before the S, while ABC stays whole. Chinese text and line
    // breaks pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"FloatingWoodenBox", "Floating Wooden Box"},
        {"Barrel", "Barrel"},
        {"Get10Gold", "Get 10 Gold"},
        {"HTTPServer", "HTTP Server"},
        {"ABC", "ABC"},
        {"", ""},
        {"木板\n您可以在您的库存中找到它。", "木板\n您可以在您的库存中找到它。"},
    };
    for (auto [in, out] : cases) {
        EXPECT_EQ(HELPER_FormatFixEnumStringToSpaced(in), out) << in;
    }
}

TEST_F(ItemCatalogueTest, LanguageResourceReplacesTextsAndMissingOnesStay) {
    // A copy, because loading a language writes to hint_hook itself.
    const std::string builtIn = PlayerTexts::hint_hook;
    ASSERT_FALSE(builtIn.empty());
    // Language files are looked up in the assets directory, so it is pointed at the test's own
    // data directory, where lang.xml is written below.
    eng().paths.assetsDir = data_->path;
    // A missing file isn't fatal: the text keeps its former value and the log names the key that
    // wasn't found.
    PlayerTextsLoader::SetupLanguage("nothing.xml");
    EXPECT_EQ(PlayerTexts::hint_hook, builtIn);
    EXPECT_TRUE(eng().log.contains("File nothing.xml is missing hint_hook"));

    ASSERT_TRUE(
        files::writeAtomic(data_->file("lang.xml"), "<language><hint_hook>Throw it!</hint_hook></language>"));
    // The name is given without its extension here, and the loader still has to find lang.xml.
    PlayerTextsLoader::SetupLanguage("lang");
    EXPECT_EQ(PlayerTexts::hint_hook, "Throw it!");
}
