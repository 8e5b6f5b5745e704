#pragma once

#include <QString>

// The application title from the program file's name: the name up to its
// first full stop, with every letter after the first in lower case.
QString ApplicationTitle(const QString& programFileName);
