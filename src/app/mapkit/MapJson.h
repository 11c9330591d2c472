#pragma once
// A map file as JSON, for people: enumeration values by member name, a number where the file
// holds a value outside the enumeration.
#include <cstddef>

#include "engine/Json.h"
#include "formats/map/MapCodec.h"

// The whole read: the map and how far reading got.
Json mapReadToJson(const MapReadResult& r, size_t fileSize);
