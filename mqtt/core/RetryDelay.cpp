#include "RetryDelay.h"

#include <algorithm>

RetryDelay::RetryDelay(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(first), longest_(std::max(first, longest)), next_(first)
{
}

std::chrono::milliseconds RetryDelay::Next()
{
    const std::chrono::milliseconds wait = next_;
    next_ = std::min(next_ * 2, longest_);
    return wait;
}
