#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kinds/ItemType.h"

class DataSystem;
class GameObject;
struct MapObject;

// The data system's map file half: writing the world into map files in the data directory and
// rebuilding it from them. It needs every gameplay system it saves, so persistence, above them
// all, implements it (MapFiles); until it is attached nothing is written or read.
class IMapFiles {
public:
    virtual ~IMapFiles() = default;
    virtual bool save(DataSystem&, const std::string&) { return false; }
    virtual bool saveToBytes(DataSystem&, const std::string&, std::vector<uint8_t>&) { return false; }
    // The reads answer true when reading stopped early or nothing was read.
    virtual bool read(DataSystem&, const std::string&) { return true; }
    virtual bool readStream(DataSystem&, std::span<const uint8_t>) { return true; }
    virtual bool readBytes(DataSystem&, std::span<const uint8_t>) { return true; }
    virtual bool exists(const std::string&) const { return false; }
    virtual std::vector<std::string> getSavesList() const { return {}; }
    virtual void clearAll() {}
    virtual void saveObjectState(MapObject&, ItemType, GameObject*) {}
    virtual void loadObjectState(const MapObject&, ItemType, GameObject*) {}
    virtual void removeStaleTemporaries() {}
};

namespace ports {
IMapFiles& mapFiles();
void installMapFiles(IMapFiles* f);
}  // namespace ports
