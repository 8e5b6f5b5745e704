#pragma once

#include <QDateTime>

#include <functional>
#include <string>

class AlertSound;
class Clock;
class ComChangeNotifier;
class SerialAdapter;

// What the main window uses from outside: the program builds the real ones,
// tests put emulated ports, a fake clock and recorders in their place.
struct MainFormServices {
    SerialAdapter& adapter;
    Clock& clock;
    AlertSound& alert;
    ComChangeNotifier& notifier;
    std::string exeDir;  // the program's directory, with its trailing separator
    // Where the settings file goes when exeDir cannot take it (with its
    // trailing separator); empty: always exeDir.
    std::string userConfigDir = {};
    // Folder of the temperature log; empty: the working directory.
    std::string logDir = {};
    // Date and time of a reading; empty: the system clock.
    std::function<QDateTime()> now = {};
};
