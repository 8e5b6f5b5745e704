#pragma once

#include <QString>

// Text of the standard error display: the error's own text, with a full stop
// added when its last character's code lies above that of ".".
namespace ErrorText {

QString ForDisplay(const QString& text);

}  // namespace ErrorText
