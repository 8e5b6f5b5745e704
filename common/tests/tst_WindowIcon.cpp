#include "WindowIcon.h"

#include <QtTest>

// The built-in icons must come with the program whatever the icon theme
// holds: a static library's resources are easily left out of the link.
class tst_WindowIcon : public QObject {
    Q_OBJECT

private slots:
    void builtIn_data();
    void builtIn();
    void themeFirst();
};

void tst_WindowIcon::builtIn_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"tervalo", "averlin", "tervalo-chart"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_WindowIcon::builtIn()
{
    QFETCH(QString, name);
    // An empty search path: no theme can answer, only the built-in icon.
    QIcon::setThemeSearchPaths({});
    const QIcon icon = WindowIcon::Named(name);
    QVERIFY(!icon.isNull());
    for (const int size : {16, 32, 256}) {
        QCOMPARE(icon.actualSize(QSize(size, size)), QSize(size, size));
        const QImage image = icon.pixmap(size).toImage();
        // Opaque in the middle, clear in the corner outside the rounded square.
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
}

void tst_WindowIcon::themeFirst()
{
    // A theme folder holding a differently sized "tervalo" wins over the built-in one.
    QTemporaryDir themes;
    QVERIFY(themes.isValid());
    const QString folder = themes.path() + QStringLiteral("/hicolor/20x20/apps");
    QVERIFY(QDir().mkpath(folder));
    QFile index(themes.path() + QStringLiteral("/hicolor/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=20x20/apps\n\n[20x20/apps]\nSize=20\nType=Fixed\n");
    index.close();
    QImage square(20, 20, QImage::Format_ARGB32);
    square.fill(Qt::green);
    QVERIFY(square.save(folder + QStringLiteral("/tervalo.png")));

    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = WindowIcon::Named(QStringLiteral("tervalo"));
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(20, 20)});
    QCOMPARE(icon.pixmap(20).toImage().pixelColor(10, 10), QColor(Qt::green));
}

QTEST_MAIN(tst_WindowIcon)
#include "tst_WindowIcon.moc"
