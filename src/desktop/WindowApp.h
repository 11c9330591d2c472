#pragma once
#include <string>

#include "engine/LaunchOptions.h"

// Runs the game in a window until it is closed (or its script ends). Returns the exit status.
// When no display can be opened it returns 3 after saying so on stderr.
int runWindowed(const LaunchOptions& options, const std::string& scriptText);

// Says why the game cannot start: on stderr, and in a message box when the game was started as a
// player starts it (a window, no script), whose stderr may reach nobody.
void reportStartFailure(const LaunchOptions& options, const std::string& text);
