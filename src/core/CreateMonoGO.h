#pragma once
#include <string>
#include <string_view>

#include "core/EnsureComponent.h"
#include "core/KindNames.h"

// The names the rest of the game knows these helpers by; new code may use ensureComponent and
// kindnames directly.
class CreateMonoGO {
public:
    template <class T>
    static T* Create(std::string_view objectName = {}) {
        return ensureComponent<T>(objectName);
    }
    static std::string TOCH(ItemType it) { return kindnames::itemMessageName(it); }
    static std::string ToCH2(BuildableType bt) { return kindnames::buildableMenuName(bt); }
};
