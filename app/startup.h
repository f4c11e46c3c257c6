#pragma once

// The whole life of the launcher process; returns the exit status.
int runLauncher();
