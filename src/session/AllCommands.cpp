// The one list of everything the script and the state dump know. Add a line per area.
#include "session/AreaCommands.h"
#include "session/Dump.h"
#include "session/Script.h"

void registerAllScriptCommands(ScriptRegistry& r) {
    registerEngineCommands(r);
    registerCoreCommands(r);
    registerEnvironmentCommands(r);
    registerItemCommands(r);
    registerBuildCommands(r);
    registerMapCommands(r);
    registerPlayerCommands(r);
    registerScreenCommands(r);
    registerInventoryCommands(r);
    registerSharkCommands(r);
    registerDeviceCommands(r);
    registerNetworkCommands(r);
    registerPacingCommands(r);
}

void registerAllDumpSections(DumpRegistry& r) {
    registerEngineDump(r);
    registerCoreDump(r);
    registerEnvironmentDump(r);
    registerItemDump(r);
    registerBuildDump(r);
    registerMapDump(r);
    registerSoundDump(r);
    registerPlayerDump(r);
    registerScreenDump(r);
    registerInventoryDump(r);  // after the screens: it adds to their ui.windows
    registerSharkDump(r);
    registerDeviceDump(r);
    registerNetworkDump(r);  // after the screens: it adds to their ui.windows
}
