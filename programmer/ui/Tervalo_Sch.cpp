#include "Tervalo_Sch.h"

#include "SchematicPainter.h"
#include "WindowFonts.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 550;
constexpr int ClientHeight = 376;
constexpr int FontPixels = 11;
constexpr QRect Button1Geometry(459, 344, 75, 25);
constexpr QRect Panel1Geometry(8, 8, 535, 324);
constexpr QPoint Image1Position(2, 2);

}  // namespace

TSchForm::TSchForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      Button1(new QPushButton(QStringLiteral("OK"), this)),
      Panel1(new QFrame(this)),
      Image1(new QLabel(Panel1))
{
    setWindowTitle(QStringLiteral("RS-232C Adapter Circuit"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(WindowFonts::SansSerif(FontPixels));

    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(Panel1Geometry);
    // Two sunken bevels, one inside the other: the classic lowered panel.
    Panel1->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);

    Image1->setObjectName(QStringLiteral("Image1"));
    // Drawn for the screen's pixel density, shown at its natural logical size.
    QPixmap picture = QPixmap::fromImage(SchematicPainter::Render(devicePixelRatio()));
    Image1->setPixmap(picture);
    Image1->setGeometry(QRect(Image1Position, picture.deviceIndependentSize().toSize()));

    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(Button1Geometry);
    Button1->setDefault(true);
    Button1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TSchForm::Button1Click);
}

void TSchForm::Button1Click()
{
    accept();
}
