#pragma once

#include "WindowAverage.h"

#include <string>
#include <vector>

// The report's bytes: Windows-1251 text, one CR LF line per window,
//   Дата: <date> Время: <time> Температура: <average>
std::string ReportText(const std::vector<WindowAverage>& windows, char decimalSeparator);

// Appends one window's line.
void AppendReportLine(std::string& report, const WindowAverage& window, char decimalSeparator);
