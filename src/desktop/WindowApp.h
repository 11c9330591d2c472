#pragma once
#include <string>

#include "engine/LaunchOptions.h"

// Runs the game in a window until it is closed (or its script ends). Returns the exit status.
// When no display can be opened it returns 3 after saying so on stderr.
int runWindowed(const LaunchOptions& options, const std::string& scriptText);
