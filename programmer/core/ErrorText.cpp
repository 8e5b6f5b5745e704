#include "ErrorText.h"

namespace ErrorText {

QString ForDisplay(const QString& text)
{
    // "!", ")" and "." itself lie below "." and get none; letters, digits and "?" do.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

}  // namespace ErrorText
