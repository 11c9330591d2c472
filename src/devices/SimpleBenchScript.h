#pragma once
#include "engine/Component.h"

// A bench. It does nothing; it tells what the placed object is.
class SimpleBenchScript : public ComponentT<SimpleBenchScript> {};
