#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Json.h"

class GameSession;

// The state dump: one JSON object whose keys each subsystem fills. Keys not built yet are left out.
using DumpSection = std::function<void(GameSession&, Json& root)>;

class DumpRegistry {
public:
    void add(std::string name, DumpSection fn);
    Json build(GameSession& s) const;
    static DumpRegistry& instance();

private:
    std::vector<std::pair<std::string, DumpSection>> sections_;
};

void registerAllDumpSections(DumpRegistry& r);
Json vec3Json(float x, float y, float z);
