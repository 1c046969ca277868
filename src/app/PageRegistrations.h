#pragma once

// Registers every page kind of the landed subsystems with the shell's page registry and installs
// the actions they offer each other. Runs once at start-up, before the main window is built.
void registerPages();
