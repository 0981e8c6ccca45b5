#pragma once
// For the end-to-end tests only: with MORVANE_STOP_AT naming a step, the program stops itself
// (SIGSTOP) when it first reaches that step, so that a test can look at its files there and kill it
// at that very point instead of after a guessed time. Nothing happens unless the variable is set.
//
// The steps of the start that move the settings file's passwords, in their order:
//   "application"     the application object was made (the display was found)
//   "secrets-taken"   the secret service took the passwords; the file still holds them
//   "secrets-commit"  their lines' new file is written aside, not yet renamed over the file
//   "secrets-cut"     the file no longer holds the passwords the service took
//   "secrets-said"    the window showed that passwords serve this run only; the file still holds them
//   "secrets-dropped" the file no longer holds those either
//
// The split into chapter files:
//   "split-part-written" the first part was written, the next not yet begun
void StopHereForTests(const char *step);
