/*
 * Grows one palm in a box through the cycle Empty, Growing, Ready and back to Empty. startGrowing
 * picks the duration, Update counts the time up, and onAxeHit pays out items until the tree is
 * felled; the setNetworked methods set the end states directly. `state` decides which calls have
 * an effect, how setPalmScale sizes the tree and which hint onPlayerItemInHand shows. The tree
 * object is kept for the next planting and only hidden while the box is empty.
 */
#include "devices/PalmBox.h"

#include "core/ports/Notices.h"
#include "core/ports/PlayerHand.h"
#include "core/ports/SharedGame.h"
#include "devices/DeviceButtons.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tr.h"
#include "formats/map/MapData.h"
#include "items/InventorySystem.h"
#include "items/ItemSystem.h"
#include "score/PurseAndDate.h"

std::string_view palmBoxStateName(PalmBoxState s) {
    switch (s) {
        case PalmBoxState::Empty:
            return "Empty";
        case PalmBoxState::Growing:
            return "Growing";
        case PalmBoxState::Ready:
            return "Ready";
    }
    return "";
}

void PalmBox::remapRefs(const RefRemap& m) {
    m.remap(palmModel);
    // A copy starts without a label of its own; the template's (if any) stays the template's.
    but.reset();
}

void PalmBox::findPalmModel() {
    if (palmModel) return;
    if (transform()->childCount() == 0) return;
    palmModel.reset(transform()->child(0)->gameObject());
    // Only a planted box shows its tree.
    if (state == PalmBoxState::Empty) palmModel->setActive(false);
}

void PalmBox::showTree(bool on) {
    findPalmModel();
    // Applied after findPalmModel, which may itself hide the tree of an empty box when it first
    // finds it.
    if (GameObject* t = palmModel.get()) t->setActive(on);
}

void PalmBox::Start() {
    findPalmModel();
}

// Growth stands still while the time scale is 0. Reaching the total clears the counter, but the
// size does not drop: setPalmScale then takes its Ready branch and ignores the times.
void PalmBox::Update() {
    if (state != PalmBoxState::Growing || Main::FixedTimeScale == 0.f) return;
    nowGrowTime += gameTime().deltaTime;
    if (nowGrowTime >= totalGrowTime) {
        nowGrowTime = 0.f;
        state = PalmBoxState::Ready;
    }
    setPalmScale();
}

void PalmBox::OnDestroy() {
    destroyButton();
}

void PalmBox::startGrowing(bool bStartedByLocalPlayer) {
    if (state != PalmBoxState::Empty) return;
    // Every player grows the same tree for the same time in a shared game.
    totalGrowTime = ItemSystem::isMultiplayerGameActive() ? 240.f : engine().random.range(180.f, 300.f);
    destroyButton();
    // State and time are set before setPalmScale, which reads both, so the tree starts at scale 0
    // and not at the size of the last one.
    state = PalmBoxState::Growing;
    nowGrowTime = 0.f;
    setPalmScale();
    showTree(true);
    axeHitsLeftToDestroyTree = kHitsPerTree;
    if (bStartedByLocalPlayer) ports::sharedGame().onLocalPlayerPlantedPalm(*this);
}

// Hits count only on a grown tree. From the 5 set at planting, four hits leave 4, 3, 2 and 1; the
// fifth reaches 0 and fells the tree, and it pays out like the others.
void PalmBox::onAxeHit(bool bDamagedByLocalPlayer) {
    if (state != PalmBoxState::Ready) return;
    --axeHitsLeftToDestroyTree;
    const int k = engine().random.range(0, 2);
    const bool felled = axeHitsLeftToDestroyTree <= 0;
    if (felled) {
        showTree(false);
        state = PalmBoxState::Empty;
        nowGrowTime = 0.f;
        destroyButton();
        if (bDamagedByLocalPlayer) ports::sharedGame().onLocalPlayerDestroyedTree(*this);
    }
    std::string text;
    if (k == 1) {
        const int n = engine().random.range(1, 3);
        if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Leaves, n);
        text = felled ? trn("你从树上收获了{n}片叶子,树已毁掉。", n) : trn("你从树上收获了{n}片叶子。", n);
    } else {
        const int n = engine().random.range(1, 6);
        if (InventorySystem::Singleton) InventorySystem::Singleton->addItem(ItemType::Plank, n);
        text = felled ? trn("你从树上砍下了{n}块木板,树已毁掉。", n) : trn("你从树上砍下了{n}块木板。", n);
    }
    ports::notices().showNotification(text);
}

// Health starts at 200: four hits of 50 leave 150, 100, 50 and 0, and the last returns true. The
// hand is told before the object is handed to Destroy.
bool PalmBox::applyDamage(int d) {
    health -= d;
    if (health > 0) return false;
    ports::playerHand().onObjectDestroyed(gameObject());
    Destroy(gameObject());
    return true;
}

void PalmBox::setNetworkedPalmReady() {
    state = PalmBoxState::Ready;
    totalGrowTime = nowGrowTime = 240.f;
    setPalmScale();
    showTree(true);
}

void PalmBox::setNetworkedPalmKilled() {
    state = PalmBoxState::Empty;
    showTree(false);
    axeHitsLeftToDestroyTree = kHitsPerTree;
    nowGrowTime = 0.f;
    setPalmScale();
    destroyButton();
}

// A growing box matches neither branch, so its label stays as startGrowing left it: removed.
void PalmBox::onPlayerItemInHand(ItemType t) {
    if (state == PalmBoxState::Empty) {
        if (t == ItemType::Seeds)
            setupButton(tr("提示：将种子种在地里。"), 0.2f, true);
        else
            destroyButton();
    } else if (state == PalmBoxState::Ready) {
        if (t == ItemType::Axe)
            setupButton(tr("提示：用斧头收割棕榈"), 1.0f, true);
        else
            destroyButton();
    }
}

void PalmBox::relabel(ItemType inHand) {
    onPlayerItemInHand(inHand);
}

// A grown tree has scale 2 and a growing one its share of that: 60 of 240 seconds give 0.25, so a
// scale of 0.5.
void PalmBox::setPalmScale() {
    findPalmModel();
    GameObject* tree = palmModel.get();
    if (!tree) return;
    if (state == PalmBoxState::Ready) {
        tree->transform().setLocalScale(Vec3(2.f));
        return;
    }
    // A tree without a growing time yet (a damaged save) stays a sprout instead of dividing by 0.
    const float frac = totalGrowTime > 0.f ? nowGrowTime / totalGrowTime : 0.f;
    tree->transform().setLocalScale(Vec3(2.f * frac));
}

void PalmBox::writeTo(PalmBoxBlock& out) const {
    // Stored as the enum's number, which readFrom compares with 1 and 2, so renumbering the states
    // would change what saved boxes mean.
    out.state = static_cast<int32_t>(state);
    out.axeHitsLeftToDestroyTree = axeHitsLeftToDestroyTree;
    out.totalGrowTime = totalGrowTime;
    out.nowGrowTime = nowGrowTime;
}

void PalmBox::readFrom(const PalmBoxBlock& in) {
    findPalmModel();
    // A state outside the three known ones would leave the box stuck: read it as empty.
    state = in.state == 1 ? PalmBoxState::Growing : in.state == 2 ? PalmBoxState::Ready : PalmBoxState::Empty;
    axeHitsLeftToDestroyTree = in.axeHitsLeftToDestroyTree;
    totalGrowTime = in.totalGrowTime;
    nowGrowTime = in.nowGrowTime;
    if (state == PalmBoxState::Empty) {
        showTree(false);
    } else {
        showTree(true);
        setPalmScale();
    }
}

void PalmBox::setupButton(const std::string& s, float height, bool isHintOnly) {
    devicebuttons::setupButton(but, gameObject(), height, s, isHintOnly, devicebuttons::OtherMode::Reuse);
}

void PalmBox::destroyButton() {
    devicebuttons::destroyButton(but);
}
