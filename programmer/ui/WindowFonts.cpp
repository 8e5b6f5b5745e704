#include "WindowFonts.h"

#include <QFontMetrics>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

#include <array>

namespace WindowFonts {

namespace {

// Narrower widths of the same face, tried in turn for a caption that is
// wider than its button: the desktop's face may run wider than the one the
// layout was drawn with, and the sizes are fixed.
constexpr std::array<int, 3> NarrowerStretches = {QFont::SemiCondensed, QFont::Condensed, QFont::ExtraCondensed};
// Free pixels kept on each side of a caption, so it does not touch the frame.
constexpr int CaptionPadding = 3;

// Each character a reading label can show is centred on its advance, and its
// ink must stay inside the label.
bool GlyphsFit(const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("-0123456789")) {
        const QRect ink = metrics.boundingRect(c);
        const int left = (width - metrics.horizontalAdvance(c)) / 2 + ink.left();
        if (left < 0 || left + ink.width() > width)
            return false;
    }
    return true;
}

}  // namespace

QFont SansSerif(int pixelSize, bool bold)
{
    // Fontconfig answers "Sans Serif" with the desktop's face. Windows knows
    // no such family: it takes the dialog face every Windows has, and wine's
    // own (it has no Arial, which the style hint alone would ask for).
    QFont font;
    font.setFamilies({QStringLiteral("Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont DigitFont(int width)
{
    QFont font = SansSerif(DigitPixelSize, true);
    for (const int stretch : NarrowerStretches) {
        if (GlyphsFit(font, width))
            break;
        font.setStretch(stretch);
    }
    return font;
}

void FitCaption(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int room =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() - 2 * CaptionPadding;
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    QFont font = button->font();
    for (const int stretch : NarrowerStretches) {
        if (QFontMetrics(font).horizontalAdvance(caption) <= room)
            return;
        font.setStretch(stretch);
        button->setFont(font);
    }
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

void SetWhiteBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace WindowFonts
