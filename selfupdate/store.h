#pragma once

// The stored launcher release and the update-running flag, guarded by the release lock.
struct LauncherStore {};
