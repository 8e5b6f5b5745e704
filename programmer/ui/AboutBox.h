#pragma once

#include <QDialog>

// The Help menu's one-line description of the program, its version and where
// to write.
class AboutBox final : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);

    static constexpr const char* Caption = "About Tervalo";
    static constexpr const char* Description =
        "Tervalo programs the thresholds of a one-wire thermostat thermometer and logs its readings.";
    static constexpr const char* VersionPrefix = "Version ";
    static constexpr const char* Contact = "Contact: tervalo@example.org";
};
