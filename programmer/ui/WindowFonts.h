#pragma once

#include <QColor>
#include <QFont>

class QPushButton;
class QWidget;

// The main window's fonts and colours: the desktop's sans-serif face at the
// fixed pixel heights the layout was drawn for, narrowed where a caption or
// a digit would not fit its control.
namespace WindowFonts {

inline constexpr int TextPixelSize = 11;
inline constexpr int DigitPixelSize = 27;
inline constexpr int UnitPixelSize = 13;
inline const QColor DigitColor = Qt::red;
inline const QColor UnitColor = QColor(0, 0, 128);  // navy

QFont SansSerif(int pixelSize, bool bold = false);
// The bold digit font, narrowed until every character a digit label can show
// fits a label of this width.
QFont DigitFont(int width);
// Narrows the button's font until its caption fits inside the button.
void FitCaption(QPushButton* button);

void SetTextColor(QWidget* widget, const QColor& color);
void SetWhiteBackground(QWidget* widget);

}  // namespace WindowFonts
