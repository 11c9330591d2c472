#pragma once
#include "engine/Component.h"

// A chair. It does nothing; it tells what the placed object is.
class ChairScript : public ComponentT<ChairScript> {};
