#pragma once

#include "LogStamp.h"

// One line of the report: the stamp of the window's first record and the
// window's filtered average.
struct WindowAverage {
    LogStamp start;
    double average = 0.0;
};
