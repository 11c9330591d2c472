#include "network/NetworkedPlayersSystem.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "network/NetPlayer.h"

NetPlayer* NetworkedPlayersSystem::registerPlayer(int i) {
    if (i < 0) return nullptr;
    const auto slot = static_cast<size_t>(i);
    if (slot < players.size() && players[slot]) return players[slot].get();
    NetPlayer* np = nullptr;
    if (const GameObject* tmpl = pfb_netPlayer.get()) {
        GameObject* o = Instantiate(*tmpl);
        o->name = "NetPlayer" + std::to_string(i);
        o->setActive(true);
        np = o->getComponent<NetPlayer>();
        if (!np) np = o->addComponent<NetPlayer>();
    }
    // Slots are asked for in order; a slot without an avatar (no template, or one destroyed with
    // the scene) keeps its place so that the others stay at their index.
    if (slot < players.size())
        players[slot].reset(np);
    else {
        while (players.size() < slot)
            players.emplace_back();
        players.emplace_back(np);
    }
    return np;
}

void NetworkedPlayersSystem::freeAllNetPlayers() {
    for (const Ref<NetPlayer>& p : players)
        if (NetPlayer* np = p.get()) Destroy(np->gameObject());
    players.clear();
}
