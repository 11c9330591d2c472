#include "devices/BedScript.h"

#include "ui/UIGamePlayMain.h"

void BedScript::OnClicked3DText() {
    if (UIGamePlayMain* ui = UIGamePlayMain::Singleton) ui->ShowSleepingWindow();
}
