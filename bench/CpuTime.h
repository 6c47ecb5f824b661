#pragma once

#include <sys/resource.h>

/** CPU seconds used so far, user and system: RUSAGE_SELF for the process, RUSAGE_THREAD for the caller's thread. */
inline double cpuSeconds (int who = RUSAGE_SELF)
{
    rusage use {};
    getrusage (who, &use);
    return (double) use.ru_utime.tv_sec + (double) use.ru_utime.tv_usec / 1.0e6 + (double) use.ru_stime.tv_sec
           + (double) use.ru_stime.tv_usec / 1.0e6;
}
