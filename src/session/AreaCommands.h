#pragma once
#include <string>

class ScriptRegistry;
class DumpRegistry;

// Each area registers its script commands and dump keys here; Parts.cpp lists them all.
void registerEngineCommands(ScriptRegistry& r);
void registerEngineDump(DumpRegistry& r);
void registerCoreCommands(ScriptRegistry& r);
void registerCoreDump(DumpRegistry& r);
void registerEnvironmentCommands(ScriptRegistry& r);
void registerEnvironmentDump(DumpRegistry& r);
void registerItemCommands(ScriptRegistry& r);
void registerItemDump(DumpRegistry& r);
void registerBuildCommands(ScriptRegistry& r);
void registerBuildDump(DumpRegistry& r);
void registerMapCommands(ScriptRegistry& r);
void registerMapDump(DumpRegistry& r);
void registerSoundDump(DumpRegistry& r);
void registerPlayerCommands(ScriptRegistry& r);
void registerPlayerDump(DumpRegistry& r);
void registerScreenCommands(ScriptRegistry& r);
void registerScreenDump(DumpRegistry& r);
void registerInventoryCommands(ScriptRegistry& r);
void registerInventoryDump(DumpRegistry& r);
void registerSharkCommands(ScriptRegistry& r);
void registerSharkDump(DumpRegistry& r);
void registerDeviceCommands(ScriptRegistry& r);
void registerDeviceDump(DumpRegistry& r);
void registerNetworkCommands(ScriptRegistry& r);
void registerNetworkDump(DumpRegistry& r);
// realtime, wait-until, wait-file: for scripts that share time with other processes.
void registerPacingCommands(ScriptRegistry& r);

// -1 when the key is not one of the game's; else 0 int, 1 float, 2 string.
int knownPrefKind(const std::string& key);
