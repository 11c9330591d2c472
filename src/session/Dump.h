#pragma once
#include <functional>
#include <map>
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
    // Only the part of the state under the top-level `key` (a few sections instead of all of them,
    // for checks made every frame). Which sections write a key is found once, by building each alone.
    Json buildKey(GameSession& s, const std::string& key) const;
    static DumpRegistry& instance();

private:
    std::vector<std::pair<std::string, DumpSection>> sections_;
    mutable std::map<std::string, std::vector<size_t>> writers_;
};

// The value at a JSON pointer ("/raft/count", "/objects/0/kind"), or nothing when it is not there.
const Json* jsonAtPointer(const Json& root, const std::string& pointer);
// The value at a JSON pointer of the state dump, building only the key it starts with; null
// when the pointer leads nowhere.
Json dumpAtPointer(GameSession& s, const std::string& pointer);

void registerAllDumpSections(DumpRegistry& r);
Json vec3Json(float x, float y, float z);
