#include "session/Dump.h"

void DumpRegistry::add(std::string name, DumpSection fn) {
    sections_.emplace_back(std::move(name), std::move(fn));
}

Json DumpRegistry::build(GameSession& s) const {
    Json root = Json::object();
    for (auto& [name, fn] : sections_)
        fn(s, root);
    return root;
}

DumpRegistry& DumpRegistry::instance() {
    static DumpRegistry r = [] {
        DumpRegistry reg;
        registerAllDumpSections(reg);
        return reg;
    }();
    return r;
}

Json vec3Json(float x, float y, float z) {
    Json a = Json::array();
    a.push(Json(x));
    a.push(Json(y));
    a.push(Json(z));
    return a;
}
