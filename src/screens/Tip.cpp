#include "screens/Tip.h"

#include "core/AdvertBridge.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

void Tip::Awake() {
    // ADSS::Get makes the advert bridge when the scene has none.
    ADSS::Get()->ShowAD_Tip();
}

void Tip::OnClicked() {
    if (closed) return;
    closed = true;
    Transform* parent = transform()->parent();
    Destroy(parent ? parent->gameObject() : gameObject());
}
