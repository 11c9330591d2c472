#pragma once
// Map data to bytes and back (layout in MapFormat.h). Pure: no scene, no files, no logging.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/map/MapData.h"

// Which part of the file reading was in when it stopped.
enum class MapSection {
    Header,
    Inventory,
    ActiveItem,
    QuickBar,
    Raft,
    Objects,
    Floating,
    End,
};

const char* mapSectionName(MapSection s);

struct MapReadResult {
    // Everything read completely before reading stopped; a record cut short is left out.
    MapData map;
    // The game's "read returns true when reading stopped early": the file ended, or a count was
    // negative, before the last object record. A damaged floating block does not count.
    bool stoppedEarly = false;
    MapSection stoppedIn = MapSection::End;
    // Offset of the first byte not taken into `map` (the file size when nothing was left).
    size_t bytesRead = 0;
    // Offset right after the last object record, where the optional floating block starts; 0 when
    // reading stopped early.
    size_t objectsEnd = 0;
    // What stopped it, for a log line; empty when the read was complete.
    std::string error;
    // The floating block was announced but cut short or its count was negative; the entries
    // read completely before that are in map.floating.
    bool floatingDamaged = false;
    // The objects whose kind the game cannot place (MapFormat.h, isPlaceableKind), by index.
    // The reader reads on, the game stops loading at the first of them.
    std::vector<size_t> unplaceableObjects;
};

// The bytes of a map file. Objects of a kind the game cannot place are left out (a record of
// such a kind would end every later read at that record); their indexes in map.objects go to
// `skippedObjects` so that the caller can log them. The floating block and the trailing bytes are
// written when the map has them.
std::vector<uint8_t> encodeMap(const MapData& map, std::vector<size_t>* skippedObjects = nullptr);

// Reads a map file from its first byte. Never throws; any input at all gives a result. Every
// count is checked against the bytes that remain before anything is reserved for it.
// (A map received from the lobby starts after the reply's 8-byte header: pass bytes.subspan(8).)
MapReadResult decodeMap(std::span<const uint8_t> bytes);

// The map file `bytes` with `items` as its floating block, in place of any floating block or
// trailing bytes it had; the map proper is kept byte for byte. Nothing when `bytes` does not
// read whole. (For a server that hands out a map together with the debris around it.)
std::optional<std::vector<uint8_t>> withFloatingItems(std::span<const uint8_t> bytes,
                                                      const std::vector<MapFloatingItem>& items);

// ---- Local map files: the checksum trailer and damage checks (MapFormat.h) ----

// CRC-32 (IEEE 802.3) of `bytes`.
uint32_t mapChecksum(std::span<const uint8_t> bytes);

// The bytes of a local map file: encodeMap of `map` without its trailing bytes, then the checksum
// of everything before it. Reads back with decodeMap like any map file.
std::vector<uint8_t> encodeMapFile(const MapData& map, std::vector<size_t>* skippedObjects = nullptr);

struct MapFileCheck {
    MapReadResult read;
    // The file ends with a checksum that matches.
    bool hasChecksum = false;
    // Empty when the file is undamaged; otherwise what is wrong, for a log line.
    std::string damage;
    bool damaged() const { return !damage.empty(); }
};

// Reads a local map file and tells whether it is what the game wrote: the read is complete, the
// trailer (when there is one) matches, and every value is one the game can produce. A file
// without a trailer is checked by its values alone.
MapFileCheck checkMapFile(std::span<const uint8_t> bytes);

// The first value of `m` that the game could never have written (empty when there is none):
// values that are not numbers, positions beyond the world, kinds outside their enumerations,
// negative counts, counts beyond their limits, a zero rotation, stats out of their range.
std::string findImplausibleValue(const MapData& m);

// Makes every value of `m` one that physics and the scene can take, for a map from outside that
// has no better copy (a map from a room): positions into the world's range, rotations finite and
// whole, bars and counts into their ranges, records of unknown kinds dropped. Objects of no
// placeable kind stay, for the game to stop loading at as it always has. Returns whether anything
// was changed.
bool boundMapValues(MapData& m);
