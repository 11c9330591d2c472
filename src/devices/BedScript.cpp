/*
 * Hands a click on the bed's label to the screens port.
 */
#include "devices/BedScript.h"

#include "core/ports/GameScreens.h"

void BedScript::OnClicked3DText() {
    ports::screens().showSleepingWindow();
}
