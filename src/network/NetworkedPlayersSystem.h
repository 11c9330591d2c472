#pragma once
#include <vector>

#include "engine/Ref.h"

class GameObject;
class NetPlayer;

// The remote players' avatars by slot (index = slot 0-7).
class NetworkedPlayersSystem {
public:
    std::vector<Ref<NetPlayer>> players;
    Ref<GameObject> pfb_netPlayer;  // the avatar template

    NetPlayer* registerPlayer(int i);
    void freeAllNetPlayers();
};
