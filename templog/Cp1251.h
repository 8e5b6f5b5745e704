#pragma once

#include <string>
#include <string_view>

// Log text is Windows-1251; messages are UTF-8.
std::string Cp1251ToUtf8(std::string_view text);
