#include "core/ports/GameScreens.h"
#include "core/ports/InputState.h"
#include "core/ports/MapFiles.h"
#include "core/ports/MapState.h"
#include "core/ports/Notices.h"
#include "core/ports/PlayerHand.h"
#include "core/ports/Raft.h"
#include "core/ports/SharedGame.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"

// The log is used only while an engine is current; otherwise the text is dropped.
void INotices::showNotification(const std::string& text) {
    if (Engine::current()) debugLog().debug("notification without a game screen: " + text);
}

namespace {
// The stand-ins used while nothing better is attached.
INotices gLogNotices;
InputState gIdleInput;
IGameScreens gNoScreens;
ISharedGame gSinglePlayer;
IPlayerHand gNoPlayer;
IMapKeeper gNoMaps;
IMapFiles gNoMapFiles;
IRaft gNoRaft;

INotices* gNotices = nullptr;
InputState* gInput = nullptr;
IGameScreens* gScreens = nullptr;
ISharedGame* gSharedGame = nullptr;
IPlayerHand* gPlayerHand = nullptr;
IMapKeeper* gMapKeeper = nullptr;
IMapFiles* gMapFiles = nullptr;
IRaft* gRaft = nullptr;

const StaticReset kRegistered([] {
    gNotices = nullptr;
    gInput = nullptr;
    gScreens = nullptr;
    gSharedGame = nullptr;
    gPlayerHand = nullptr;
    gMapKeeper = nullptr;
    gMapFiles = nullptr;
    gRaft = nullptr;
    gIdleInput = InputState{};
});

// Clears the slot only while it still holds p: if A is installed and then B, a late uninstall of A
// leaves B in place.
template <class T>
void uninstall(T*& slot, T* p) {
    if (slot == p) slot = nullptr;
}
}  // namespace

namespace ports {

INotices& notices() {
    (void)kRegistered;
    return gNotices ? *gNotices : gLogNotices;
}
void installNotices(INotices* n) {
    gNotices = n;
}
void uninstallNotices(INotices* n) {
    uninstall(gNotices, n);
}

InputState& input() {
    return gInput ? *gInput : gIdleInput;
}
void installInput(InputState* s) {
    gInput = s;
}
void uninstallInput(InputState* s) {
    uninstall(gInput, s);
}

IGameScreens& screens() {
    return gScreens ? *gScreens : gNoScreens;
}
void installScreens(IGameScreens* s) {
    gScreens = s;
}
void uninstallScreens(IGameScreens* s) {
    uninstall(gScreens, s);
}

ISharedGame& sharedGame() {
    return gSharedGame ? *gSharedGame : gSinglePlayer;
}
void installSharedGame(ISharedGame* g) {
    gSharedGame = g;
}
void uninstallSharedGame(ISharedGame* g) {
    uninstall(gSharedGame, g);
}

IMapKeeper& mapKeeper() {
    return gMapKeeper ? *gMapKeeper : gNoMaps;
}
void installMapKeeper(IMapKeeper* k) {
    gMapKeeper = k;
}

IMapFiles& mapFiles() {
    return gMapFiles ? *gMapFiles : gNoMapFiles;
}
void installMapFiles(IMapFiles* f) {
    gMapFiles = f;
}

IRaft& raft() {
    return gRaft ? *gRaft : gNoRaft;
}
void installRaft(IRaft* r) {
    gRaft = r;
}

// Returned by reference so that the flag's keeper can write it here; it starts false.
bool& mapReady() {
    static bool ready = false;
    return ready;
}

IPlayerHand& playerHand() {
    return gPlayerHand ? *gPlayerHand : gNoPlayer;
}
void installPlayerHand(IPlayerHand* h) {
    gPlayerHand = h;
}

}  // namespace ports
