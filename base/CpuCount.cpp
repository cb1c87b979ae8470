/*
 * Gives the hardware thread count as an int, zero when unknown.
 */
#include "CpuCount.h"

#include <thread>

int getCpuCount()
{
    return static_cast<int>(std::thread::hardware_concurrency());
}
