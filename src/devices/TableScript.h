#pragma once
#include "engine/Component.h"

// A table. It does nothing; it tells what the placed object is.
class TableScript : public ComponentT<TableScript> {};
