/*
 * Unscrambles map files with the installer's key and writes the result to disk. GiveHiddenMap
 * takes an asset through a fixed chain: name check, already-installed check, read, unscramble, map
 * check, write, then gold and a notice. A failure at one step ends the call with a debug line,
 * before any gold is given.
 */
#include "persistence/BuiltInMapInstaller.h"

#include "core/ports/Notices.h"
#include "engine/Engine.h"
#include "engine/LocalFiles.h"
#include "engine/Tr.h"
#include "formats/map/MapCodec.h"
#include "score/PurseAndDate.h"

namespace {
const char* kAlreadyHaveIt = N_("你已经有这张地图了！");
const char* kReceived = N_("你收到了地图和黄金。\n玩得高兴");
}  // namespace

// True means the bytes were written; unlike GiveHiddenMap, this does not check that they form a
// map.
bool BuiltInMapInstaller::decryptFile(std::span<const uint8_t> src, const std::string& tg) const {
    const std::vector<uint8_t> plain = scrambled(src, key_);
    std::string error;
    if (!files::writeAtomic(tg, {reinterpret_cast<const char*>(plain.data()), plain.size()}, &error)) {
        debugLog().debug("decryptFile: could not write " + tg + ": " + error);
        return false;
    }
    return true;
}

bool BuiltInMapInstaller::decryptFile(const std::string& sr, const std::string& tg) const {
    std::string why;
    auto bytes = localfiles::readLimited(sr, mapfile::kMaxMapFileBytes, why);
    if (!bytes) {
        debugLog().debug("decryptFile: cannot read " + sr + ": " + why);
        return false;
    }
    return decryptFile(*bytes, tg);
}

void BuiltInMapInstaller::GiveHiddenMap(const std::string& saveName, int goldAmount) const {
    // The name becomes part of both the target and the asset path, so it is checked before either
    // is built.
    if (!files::isPlainFileName(saveName) || engine().paths.dataDir.empty()) {
        debugLog().debug("GiveHiddenMap: refused " + saveName);
        return;
    }
    const std::string target = engine().paths.data(saveName);
    // The installed file is itself the record that this map was given, so a repeated call ends
    // here without gold.
    if (files::exists(target)) {
        ports::notices().showNotification(tr(kAlreadyHaveIt));
        return;
    }
    const std::string asset = engine().paths.asset("maps/" + saveName);
    std::string why;
    auto bytes = localfiles::readLimited(asset, mapfile::kMaxMapFileBytes, why);
    if (!bytes) {
        debugLog().debug("GiveHiddenMap: the asset " + asset + " cannot be read: " + why);
        return;
    }
    const std::vector<uint8_t> plain = scrambled(*bytes, key_);
    // A wrong key gives noise, and noise installed as a map would never load; nothing is
    // installed and no gold given for it.
    if (const MapFileCheck check = checkMapFile(plain); check.damaged()) {
        debugLog().debug("GiveHiddenMap: " + saveName + " does not unscramble into a good map (" +
                         check.damage + "; wrong key?)");
        return;
    }
    std::string error;
    if (!files::writeAtomic(target, {reinterpret_cast<const char*>(plain.data()), plain.size()}, &error)) {
        debugLog().debug("GiveHiddenMap: could not write " + target + ": " + error);
        return;
    }
    // Gold follows the successful write, so an install that failed earlier can be tried again
    // without paying twice.
    Main::GiveGold(goldAmount);
    ports::notices().showNotification(tr(kReceived));
}
