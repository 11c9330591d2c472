#pragma once

// On a fatal signal (segmentation fault, abort, bus error, bad instruction, floating-point
// error) the game writes what happened, its version and a backtrace to stderr and to the log,
// says where the log is, and then dies of the same signal.
void installCrashReport();

// DRIFTWOOD_TEST_CRASH=1 in the environment: crash on purpose once the game is running, so that
// the tests can see the report. Nothing for players.
void crashIfAskedForTests();
