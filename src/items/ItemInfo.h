#pragma once
#include <string>
#include <utility>

// Display record of one item kind: what the inventory windows show for it.
struct ItemInfo {
    ItemInfo() = default;
    ItemInfo(std::string name, std::string desc) : Name(std::move(name)), Desc(std::move(desc)) {}
    std::string Name;
    std::string Desc;
};
