#include "discovery/backoff.h"

std::chrono::seconds sweep_backoff(unsigned emptySweeps)
{
    constexpr long kFirst = 30;
    constexpr long kLongest = 600;
    if (emptySweeps == 0)
        return std::chrono::seconds(0);
    long delay = kFirst;
    for (unsigned i = 1; i < emptySweeps && delay < kLongest; ++i)
        delay *= 2;
    return std::chrono::seconds(delay < kLongest ? delay : kLongest);
}
