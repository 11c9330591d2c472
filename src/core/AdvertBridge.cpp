/*
 * Sends advert requests to the host by method name and turns the host's named reports into
 * rewards. Awake installs one message handler on the host, which passes each report to receive;
 * the reward callbacks chosen there all end in reward, which hands the kind to the game screens
 * port. ShowAD itself grants nothing: the reward waits for the report.
 */
#include "core/AdvertBridge.h"

#include <exception>

#include "core/CreateMonoGO.h"
#include "engine/Engine.h"
#include "engine/StaticReset.h"

ADSS* ADSS::Instance = nullptr;

namespace {
const StaticReset kRegistered([] { ADSS::Instance = nullptr; });
}  // namespace

ADSS* ADSS::Get() {
    // An instance marked destroyed counts as absent, so the caller gets one found or created in
    // the scene instead.
    if (Instance && !Instance->isDestroyed()) return Instance;
    return CreateMonoGO::Create<ADSS>(kObjectName);
}

// The comparison keeps an older object that dies late from clearing the pointer after a newer
// one's Awake has taken it.
ADSS::~ADSS() {
    if (Instance == this) Instance = nullptr;
}

void ADSS::Awake() {
    (void)kRegistered;
    Instance = this;
    // The host's reports arrive on the main thread, during the engine's poll.
    if (IHostBridge* host = engine().host.get())
        host->onMessage = [](const std::string& method, const std::string& argument) {
            // The handler captures nothing and looks Instance up for each message, so it may
            // outlive the component; a report that comes after is dropped.
            if (!Instance) return;
            if (!Instance->receive(method, argument)) debugLog().debug("ADSS: no method " + method);
        };
}

void ADSS::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ADSS::ShowAD(const std::string& ADName) {
    IHostBridge* host = engine().host.get();
    if (!host) return;
    // Whatever goes wrong in the host stays there: the reward simply does not come.
    try {
        host->call(ADName, "");
    } catch (const std::exception& e) {
        debugLog().debug("ADSS: host failed on " + ADName + ": " + e.what());
    } catch (...) {
        debugLog().debug("ADSS: host failed on " + ADName);
    }
}

void ADSS::reward(RewardAdType t) {
    ports::screens().grantAdvertReward(t);
}

void ADSS::FreeGold_CallBack(const std::string&) {
    reward(RewardAdType::FreeGold);
}
void ADSS::DailyReward_CallBack(const std::string&) {
    reward(RewardAdType::DailyReward);
}
void ADSS::Sleep_CallBack(const std::string&) {
    reward(RewardAdType::Sleep);
}
void ADSS::RevokeDeath_CallBack(const std::string&) {
    reward(RewardAdType::RevokeDeath);
}

// DebugName and EditorCallBack do nothing but still count as known, which keeps them out of the
// handler's log.
bool ADSS::receive(const std::string& method, const std::string& argument) {
    if (method == "FreeGold_CallBack")
        FreeGold_CallBack(argument);
    else if (method == "DailyReward_CallBack")
        DailyReward_CallBack(argument);
    else if (method == "Sleep_CallBack")
        Sleep_CallBack(argument);
    else if (method == "RevokeDeath_CallBack")
        RevokeDeath_CallBack(argument);
    else if (method == "DebugName")
        DebugName(argument);
    else if (method == "EditorCallBack")
        EditorCallBack(argument);
    else
        return false;
    return true;
}
