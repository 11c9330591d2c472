#pragma once
#include "core/ISystem.h"
#include "core/SceneSingleton.h"

// Holds nothing but its presence: saving a map refuses to run without it.
class MainSystem : public ComponentT<MainSystem, ISystem>, public SceneSingleton<MainSystem> {
public:
    ~MainSystem() override;
    void Init() override;
};
