#include "install/game.h"

#include "install/maintenance.h"
#include "platform/process.h"

bool gameRunning(const Installer& in) {
    return in.state.games().running() || programInUse(in.installDir / kGameProgram);
}
