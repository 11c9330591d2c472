#pragma once
// What the shared-game tests with real processes have in common: the windows' steps into a
// room, and the world every copy of a room must agree on, from a game's dump or a room's map.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "devices/Cooker.h"
#include "devices/PalmBox.h"
#include "devices/WaterPurifier.h"
#include "engine/GameObject.h"
#include "engine/Json.h"
#include "formats/map/MapData.h"

namespace nettest {

// The lobby's clock runs this much faster in these tests: the purifier's 30 s take 10 s, and a
// device is given up after 3.3 s of silence (far longer than any frame here, sanitizers included).
constexpr double kLobbyClock = 3;

inline std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The multiplayer windows, as a player fills them in.
inline std::string createRoom(const std::string& player, const std::string& room) {
    return "mp-name " + player + "\nmp-create " + room +
           " pw\nwait-until /network/mode RoomOwner 60\nwait-until /map/ready true 60\nframes 20\n";
}
inline std::string joinRoom(const std::string& player, const std::string& room) {
    return "mp-name " + player + "\nmp-join " + room +
           " pw\nwait-until /network/mode RoomGuest 60\nwait-until /map/ready true 60\nframes 20\n";
}

inline GameOptions at(const std::string& ip, int port, uint64_t seed) {
    GameOptions o;
    o.masterIp = ip;
    o.masterPort = port;
    o.seed = seed;
    return o;
}

// The ports a loss proxy stands in front of: the lobby's, and its first 50 rooms' (TCP and UDP).
inline void proxiedPorts(int lobbyPort, int firstRoomPort, std::vector<int>& tcp, std::vector<int>& udp) {
    tcp = {lobbyPort};
    udp.clear();
    for (int p = firstRoomPort; p < firstRoomPort + 50; ++p) {
        tcp.push_back(p);
        udp.push_back(p);
    }
}

inline int shownAvatars(const Json& d) {
    int n = 0;
    for (const Json& a : d.at("network").at("avatars").items())
        n += a.at("shown").asBool();
    return n;
}

// One object as every copy of the world must agree on it: its kind and place, the device's state
// (with the cooker's food and the seed box's slots), a chest's stacks.
struct WorldObject {
    std::string kind;
    double x, y, z;
    std::string state;
    std::string items;
};

inline std::string elementText(const std::string& type, int x, int y, int z, int rot) {
    return type + " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + " r" +
           std::to_string(rot);
}

inline std::string worldText(std::vector<std::string> raft, const std::vector<WorldObject>& objects) {
    auto round2 = [](double v) { return num(std::round(v * 100) / 100); };
    std::vector<std::string> o;
    for (const WorldObject& b : objects)
        o.push_back(b.kind + " at " + round2(b.x) + " " + round2(b.y) + " " + round2(b.z) + " " + b.state +
                    " " + b.items);
    std::sort(raft.begin(), raft.end());
    std::sort(o.begin(), o.end());
    std::string out = "raft:";
    for (auto& r : raft)
        out += "\n  " + r;
    out += "\nobjects:";
    for (auto& s : o)
        out += "\n  " + s;
    return out;
}

// The world of a game, from its state dump.
inline std::string world(const Json& d) {
    std::vector<std::string> raft;
    for (const Json& e : d.at("raft").at("elements").items())
        raft.push_back(elementText(e.at("type").asString(), e.at("x").asInt(), e.at("y").asInt(),
                                   e.at("z").asInt(), e.at("rot").asInt()));
    std::vector<WorldObject> objects;
    for (const Json& o : d.at("objects").items()) {
        const Json& p = o.at("pos");
        WorldObject b{o.at("kind").asString(), p[0].asNumber(), p[1].asNumber(), p[2].asNumber(), "", ""};
        if (b.kind == "SeedPot") {
            for (const Json& s : o.at("slots").items())
                b.state += s.at("type").asString() + " ";
        } else if (!o.at("state").isNull()) {
            b.state = o.at("state").asString();
            if (b.kind == "Cooker" && b.state != "Empty") b.state += " " + o.at("cookingType").asString();
        }
        if (const Json* items = o.find("items"))
            for (const Json& s : items->items())
                b.items += s.at("type").asString() + "x" + std::to_string(s.at("count").asInt()) + " ";
        objects.push_back(b);
    }
    return worldText(raft, objects);
}

// The world of a room, from its map.
inline std::string world(const MapData& m) {
    std::vector<std::string> raft;
    for (const MapElement& e : m.raft)
        raft.push_back(elementText(std::string(buildableTypeName(e.type)), e.x, e.y, e.z, e.rot));
    std::vector<WorldObject> objects;
    for (const MapObject& o : m.objects) {
        WorldObject b{std::string(itemTypeName(o.kind)), o.pos.x, o.pos.y, o.pos.z, "", ""};
        switch (o.kind) {
            case ItemType::WaterPurifier:
                b.state = waterPurifierStateName(static_cast<WaterPurifierState>(o.purifier.state));
                break;
            case ItemType::Cooker:
                b.state = cookerStateName(static_cast<CookerState>(o.cooker.state));
                if (o.cooker.state != 0) b.state += " " + std::string(itemTypeName(o.cooker.cookingType));
                break;
            case ItemType::PalmBox:
                b.state = palmBoxStateName(static_cast<PalmBoxState>(o.palmBox.state));
                break;
            case ItemType::SeedPot:
                for (const SeedBoxSlotBlock& s : o.seedBox.slots)
                    b.state += std::string(itemTypeName(s.type)) + " ";
                break;
            default:
                break;
        }
        for (const MapStack& s : o.chest)
            b.items += std::string(itemTypeName(s.type)) + "x" + std::to_string(s.count) + " ";
        objects.push_back(b);
    }
    return worldText(raft, objects);
}

}  // namespace nettest
