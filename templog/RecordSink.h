#pragma once

#include "LogRecord.h"

#include <span>

// Sees every record the parser reads, so that another view of the log (a chart,
// say) works from the very readings the report averages.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Every record of a batch, in log order, before the averager takes them;
    // line valid only during the call.
    virtual void Records(std::span<const LogRecord> records) = 0;
};
