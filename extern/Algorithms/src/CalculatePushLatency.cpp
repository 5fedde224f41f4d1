#include "Algorithms/CalculatePushLatency.h"

#include <numeric>

std::uint64_t calculatePushLatency (std::uint64_t pushedBlockSize, std::uint64_t hopSize) noexcept
{
    if (pushedBlockSize == 0 || hopSize == 0)
        return 0;

    // With g = gcd (a, b), a / g and b / g are coprime, so k x a modulo b runs through every
    // multiple of g below b as k goes from 0 to b / g - 1: the largest remainder is b - g. The closed
    // form avoids both the k x a overflow and the rounding of a floating-point quotient that a search
    // over k would face for large sizes.
    return hopSize - std::gcd (pushedBlockSize, hopSize);
}
