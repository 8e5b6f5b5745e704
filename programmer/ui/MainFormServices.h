#pragma once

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
};
