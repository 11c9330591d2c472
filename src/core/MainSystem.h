#pragma once
#include "core/ISystem.h"

// Holds nothing but its presence: saving a map refuses to run without it.
class MainSystem : public ComponentT<MainSystem, ISystem> {
public:
    static MainSystem* Singleton;
    ~MainSystem() override;
    void Init() override;
};
