#include "platform/system.h"

#include <malloc.h>
#include <sched.h>
#include <sys/utsname.h>

#include <thread>

std::string_view osName() {
    return "linux";
}

void releaseFreedMemory() {
    ::malloc_trim(0);
}

std::string systemDescription() {
    struct utsname u {};
    if (::uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}
