#include "discovery/backoff.h"

std::chrono::seconds sweep_backoff(unsigned emptySweeps)
{
    switch (emptySweeps) {
    case 0:
        return std::chrono::seconds(0);
    case 1:
        return std::chrono::seconds(30);
    default:
        return std::chrono::seconds(55);
    }
}
