#pragma once
#include "core/ports/MapFiles.h"

// Writes the world into map files and rebuilds it from them, for the data system (which owns the
// notices and the outcome of the last read). One per program, attached by the map system.
class MapFiles final : public IMapFiles {
public:
    static void install();

    bool save(DataSystem& ds, const std::string& saveName) override;
    bool saveToBytes(DataSystem& ds, const std::string& saveName, std::vector<uint8_t>& out) override;
    bool read(DataSystem& ds, const std::string& saveName) override;
    bool readStream(DataSystem& ds, std::span<const uint8_t> stream) override;
    bool readBytes(DataSystem& ds, std::span<const uint8_t> bytes) override;
    bool exists(const std::string& saveName) const override;
    std::vector<std::string> getSavesList() const override;
    void clearAll() override;
    void saveObjectState(MapObject& rec, ItemType t, GameObject* go) override;
    void loadObjectState(const MapObject& rec, ItemType t, GameObject* go) override;
    void removeStaleTemporaries() override;
};
