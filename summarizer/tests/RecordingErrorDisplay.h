#pragma once

#include "ErrorDisplay.h"

#include <QString>
#include <QStringList>

// Keeps the texts a window would have shown, so tests can read them.
class RecordingErrorDisplay : public ErrorDisplay {
public:
    void Show(QWidget*, const QString& text) override { shown << text; }

    QStringList shown;
};
