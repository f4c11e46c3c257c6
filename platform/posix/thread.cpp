#include "platform/thread.h"

#include <sys/resource.h>
#include <unistd.h>

void lowerCurrentThreadPriority() {
    // On Linux a nice value belongs to the one task named by its id.
    const id_t self = static_cast<id_t>(::gettid());
    const int now = ::getpriority(PRIO_PROCESS, self);
    (void)::setpriority(PRIO_PROCESS, self, now + 5);
}
