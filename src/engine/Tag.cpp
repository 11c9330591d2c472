#include "engine/Tag.h"

#include <mutex>
#include <ostream>
#include <unordered_set>

// The names outlive every object, even those torn down after main returns.
const std::string& Tag::none() {
    static const std::string* empty = new std::string;
    return *empty;
}

const std::string* Tag::intern(std::string_view s) {
    // Nodes of an unordered_set keep their address, so the pointers handed out stay valid.
    static std::mutex m;
    static auto* names = new std::unordered_set<std::string>;
    std::lock_guard<std::mutex> lock(m);
    return &*names->emplace(s).first;
}

std::ostream& operator<<(std::ostream& os, const Tag& t) {
    return os << t.str();
}
