#include "Unit1.h"

#include "ErrorDisplay.h"

#include <QPushButton>
#include <QTimer>

#include <exception>
#include <optional>

namespace {

const QRect FormOuterGeometry(192, 114, 154, 126);
const QRect Button1Geometry(16, 8, 113, 73);
constexpr int Timer1IntervalMs = 600000;  // ten minutes

}  // namespace

TForm1::TForm1(ErrorDisplay& errors, char decimalSeparator, QWidget* parent)
    : QWidget(parent),
      Button1(new QPushButton(QStringLiteral("Button1"), this)),
      Timer1(new QTimer(this)),
      errors_(errors),
      decimalSeparator_(decimalSeparator)
{
    setWindowTitle(QStringLiteral("Form1"));
    // Without a frame yet the outer size is the inner one; FitOuterSize
    // corrects it once the window manager has framed the window.
    setGeometry(FormOuterGeometry);
    Button1->setGeometry(Button1Geometry);
    Timer1->setInterval(Timer1IntervalMs);

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Button1Click);

    Timer1->start();
}

void TForm1::Button1Click()
{
    // Errors stop here: they must not reach the event loop.
    std::optional<QString> failure;
    try {
        if (const auto error = summarizer_.Run(decimalSeparator_)) {
            failure = QString::fromStdString(error->text);
        }
    } catch (const std::exception& exception) {
        failure = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (failure) {
        errors_.Show(this, *failure);
    }
}

bool TForm1::event(QEvent* event)
{
    FitOuterSize();
    return QWidget::event(event);
}

void TForm1::FitOuterSize()
{
    // Events reach the window while its members are still being built (a
    // child added): it is not visible then, and nothing else is looked at.
    if (!isVisible() || outerSizeFitted_) {
        return;
    }
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull()) {
        return;
    }
    outerSizeFitted_ = true;
    resize(FormOuterGeometry.size() - frame);
    move(FormOuterGeometry.topLeft());
}
