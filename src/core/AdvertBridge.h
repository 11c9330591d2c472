#pragma once
#include <cstdint>
#include <string>

#include "core/ports/GameScreens.h"
#include "engine/Component.h"

// The game's side of the host's adverts: asks the host to show one by method name, and receives
// the host's reports (by method name) that a rewarded advert was watched to the end.
class ADSS : public ComponentT<ADSS> {
public:
    static ADSS* Instance;
    // The scene object the host's reports are addressed to.
    static constexpr const char* kObjectName = "ADSS";

    // The scene's ADSS, made on first use.
    static ADSS* Get();

    ~ADSS() override;
    void Awake() override;
    void OnDestroy() override;

    // Asks the host to run the method; a host that cannot is ignored.
    void ShowAD(const std::string& ADName);
    void ShowAD_Tip() { ShowAD("ShowAD_Tip"); }
    void ShowAD_ItemShop() { ShowAD("ShowAD_ItemShop"); }
    void ShowAD_Craft() { ShowAD("ShowAD_Craft"); }
    void ShowAD_Inventory() { ShowAD("ShowAD_Inventory"); }
    void ShowAD_Shop() { ShowAD("ShowAD_Shop"); }
    void ShowAD_FreeGold() { ShowAD("ShowFreeGoldAD"); }
    void ShowAD_DailyReward() { ShowAD("ShowDailyRewardAD"); }
    void ShowAD_Sleep() { ShowAD("ShowAddCoinAD"); }
    void ShowAD_RevokeDeath() { ShowAD("ShowRevokeDeathAD"); }
    void GameExit() { ShowAD("GameExit"); }

    // ---- Reports from the host ----
    void FreeGold_CallBack(const std::string& = {});
    void DailyReward_CallBack(const std::string& = {});
    void Sleep_CallBack(const std::string& = {});
    void RevokeDeath_CallBack(const std::string& = {});
    void DebugName(const std::string& = {}) {}
    void EditorCallBack(const std::string& = {}) {}

    // A report by method name, as the host sends it; false for a name ADSS does not have.
    bool receive(const std::string& method, const std::string& argument);

private:
    void reward(RewardAdType t);
};
