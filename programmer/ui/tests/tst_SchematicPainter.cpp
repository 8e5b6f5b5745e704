/*
 * Renders the picture at two scales and scans it pixel by pixel: size and pixel ratio must follow
 * the scale, colours must be grey, the outer border must be pure white, and the share of dark
 * pixels must lie in a set band. The data slot supplies the scales that the test slot fetches.
 */
#include "SchematicPainter.h"

#include <QtTest>

class tst_SchematicPainter : public QObject {
    Q_OBJECT

private slots:
    void blackOnWhite_data();
    void blackOnWhite();
};

void tst_SchematicPainter::blackOnWhite_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("natural size") << 1.0;
    QTest::newRow("dense screen") << 2.0;
}

void tst_SchematicPainter::blackOnWhite()
{
    QFETCH(qreal, scale);
    // Nothing is drawn this close to the edge of the picture.
    constexpr int Margin = 2;
    constexpr int Dark = 128;
    constexpr int GreyTolerance = 2;

    const QImage image = SchematicPainter::Render(scale);
    QCOMPARE(image.size(), QSize(qRound(SchematicPainter::Width * scale), qRound(SchematicPainter::Height * scale)));
    QCOMPARE(image.devicePixelRatio(), scale);

    // The loops walk device pixels, so the border grows with the scale: 2 pixels at 1.0, 4 at 2.0.
    const int margin = qRound(Margin * scale);
    const QRect inner = image.rect().adjusted(margin, margin, -margin, -margin);
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
            // Antialiased edges are grey, so channels may differ slightly; a pure red pixel (255,
            // 0, 0) fails at once.
            if (qAbs(r - g) > GreyTolerance || qAbs(g - b) > GreyTolerance)
                QFAIL(qPrintable(QStringLiteral("coloured pixel at %1,%2").arg(x).arg(y)));
            if (!inner.contains(x, y) && pixel != qRgb(255, 255, 255))
                QFAIL(qPrintable(QStringLiteral("ink in the white border at %1,%2").arg(x).arg(y)));
            dark += qGray(pixel) < Dark ? 1 : 0;
        }
    }
    // Wires, symbols and labels: a few per cent of the area, not a blank or a smudge.
    const double inked = double(dark) / (image.width() * image.height());
    QVERIFY2(inked > 0.02 && inked < 0.25, qPrintable(QString::number(inked)));
}

QTEST_MAIN(tst_SchematicPainter)
#include "tst_SchematicPainter.moc"
