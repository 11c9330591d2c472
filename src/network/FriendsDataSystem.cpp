/*
 * Keeps the names of invited players in memory, backed by one JSON file in the data folder.
 * Lookups and additions both go through loadIfNeeded first, which reads the file at most once
 * until reset clears gLoaded; an addition then rewrites the whole file. Names get the same line
 * feed replacement when stored and when looked up, otherwise they would not match. decode accepts
 * just the layout that encode writes, so the two have to change together.
 */
#include "network/FriendsDataSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/LocalFiles.h"
#include "engine/Paths.h"
#include "engine/StaticReset.h"

FriendsList FriendsDataSystem::list;

namespace {

// The file says what it is and which layout it has, so that a later game can read it or refuse
// it cleanly.
constexpr const char* kFormat = "driftwood-invited-players";
constexpr int kVersion = 1;
// Far beyond any real list; a larger file is not ours.
constexpr size_t kMaxFileBytes = 1 << 20;

bool gLoaded = false;

const StaticReset kReset([] { FriendsDataSystem::reset(); });

std::string filePath() {
    return engine().paths.data(FriendsDataSystem::saveName);
}

// Works on its own copy and keeps the length: "a\nb" becomes "aqb", which is then equal to a name
// that was typed as "aqb".
std::string withoutLineFeeds(std::string name) {
    std::replace(name.begin(), name.end(), '\n', 'q');
    return name;
}

// All or nothing: a missing key, another format or version, or a single entry in names that is not
// a string refuses the whole text, so a partly filled list is never returned.
std::optional<FriendsList> decode(const std::string& text) {
    const std::optional<Json> j = Json::parse(text);
    if (!j || !j->isObject()) return std::nullopt;
    const Json* format = j->find("format");
    const Json* version = j->find("version");
    const Json* confuse = j->find("confuseHackers");
    const Json* names = j->find("names");
    if (!format || format->asString() != kFormat || !version || version->kind() != Json::Kind::Number ||
        version->asInt() != kVersion || !confuse || confuse->kind() != Json::Kind::Number || !names ||
        !names->isArray())
        return std::nullopt;
    FriendsList out;
    out.confuseHackers = confuse->asInt();
    for (const Json& n : names->items()) {
        if (n.kind() != Json::Kind::String) return std::nullopt;
        out.l.push_back(n.asString());
    }
    return out;
}

std::string encode(const FriendsList& l) {
    Json j = Json::object();
    j.set("format", Json(kFormat));
    j.set("version", Json(kVersion));
    j.set("confuseHackers", Json(l.confuseHackers));
    Json names = Json::array();
    for (const std::string& n : l.l)
        names.push(Json(n));
    j.set("names", std::move(names));
    return j.dump();
}

void loadIfNeeded() {
    if (gLoaded) return;
    // Set before the read, so that a missing or unreadable file is not tried again on every
    // lookup.
    gLoaded = true;
    FriendsDataSystem::list = FriendsList{};
    const std::string path = filePath();
    if (!files::exists(path)) return;
    debugLog().debug("loading map from " + path);
    std::string why;
    const auto bytes = localfiles::readLimited(path, kMaxFileBytes, why);
    std::optional<FriendsList> l;
    if (bytes) l = decode(std::string(bytes->begin(), bytes->end()));
    if (l)
        FriendsDataSystem::list = std::move(*l);
    else
        debugLog().warning("FriendsDataSystem: " + path + " could not be read (" +
                           (why.empty() ? "not a list of invited players" : why) +
                           "); starting an empty list");
}

void save() {
    const std::string path = filePath();
    const std::string bytes = encode(FriendsDataSystem::list);
    debugLog().debug("saving map to " + path + " size is " + std::to_string(bytes.size()) + " bytes");
    std::string error;
    // A failed write is only logged; the list in memory keeps the new name, and the next save
    // writes all of it again.
    if (!files::writeAtomic(path, bytes, &error))
        debugLog().error("FriendsDataSystem: could not write " + path + ": " + error);
}

}  // namespace

bool FriendsDataSystem::IsInvited(const std::string& name) {
    (void)kReset;
    loadIfNeeded();
    const std::string n = withoutLineFeeds(name);
    return std::find(list.l.begin(), list.l.end(), n) != list.l.end();
}

bool FriendsDataSystem::SetInvited(const std::string& name) {
    loadIfNeeded();
    // Duplicates are not checked for: inviting a name twice stores it twice, and the lookup stops
    // at the first.
    list.l.push_back(withoutLineFeeds(name));
    save();
    return false;
}

void FriendsDataSystem::reset() {
    list = FriendsList{};
    gLoaded = false;
}
