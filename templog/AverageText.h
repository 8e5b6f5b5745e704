#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// An average as the report writes it: rounded on its exact stored value, halves
// away from zero, to one decimal place and to at most three significant digits;
// an optional "-", the integer digits ("0" below 1), the decimal separator and
// one digit; no sign on a value that rounds to zero. So 123.45 gives "123,0"
// and 1234.5 gives "1230,0" (averages of three-character fields stay below
// 1000, but the rule holds on). |value| must be below 1e15.
std::string AverageText(double value, char decimalSeparator);

// The same written at out, which has room for LongestAverageText
// characters; returns the end.
constexpr size_t LongestAverageText = 20;  // "-", 15 digits, separator, digit
char* WriteAverageText(double value, char decimalSeparator, char* out);

// The report's separator for the locale's decimal point (UTF-8): the locale's
// own when it is one ASCII character, otherwise ".".
char ReportDecimalSeparator(std::string_view localeDecimalPoint);
