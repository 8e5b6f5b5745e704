#pragma once

// What a run reads from one log line.
struct LogRecord {
    // The line itself, for its stamp: the date in characters 1-10, the time in
    // 12-19. Valid only while the record is being added.
    const char* line = nullptr;
    int temperature = 0;
    // The last digit of the minutes is "0": such a record can open a window.
    bool tenMinuteMark = false;
};
