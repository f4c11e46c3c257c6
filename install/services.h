#pragma once

// What the install subsystem keeps for the life of the process.
struct InstallServices {};
