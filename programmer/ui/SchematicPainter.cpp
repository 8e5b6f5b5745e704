#include "SchematicPainter.h"

#include "WindowFonts.h"

#include <QFont>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <initializer_list>

namespace {

// Every net runs along a row, and the connector's pins sit on those rows, so
// each signal leaves the connector as one straight wire.
constexpr qreal RowRts = 28;
constexpr qreal RowSupply = 93;  // DTR left of the 1K0, the supply node right of it
constexpr qreal RowDq = 140;
constexpr qreal RowRxd = 160;
constexpr qreal RowTxd = 225;
constexpr qreal RowGnd = 288;
constexpr qreal RowChipGnd = 187;

// The connector: a table of pin numbers for both shell sizes.
constexpr qreal ConnectorLeft = 8;
constexpr qreal ConnectorRight = 108;
constexpr qreal ConnectorTop = 4;
constexpr qreal ConnectorHeaderRule = 19;
constexpr qreal ConnectorBottom = 300;
constexpr qreal ColumnDb25 = 26;  // centre of the number column
constexpr qreal ColumnDb9 = 57;
constexpr qreal ColumnSignal = 74;  // left edge of the signal names
constexpr qreal ColConnectorGround = 124;

// Columns where parts hang from the rows.
constexpr qreal ColDtrTap = 128;   // 4K7 from DTR down to RXD
constexpr qreal ColFeedEnd = 200;  // supply node end of the 1K0
constexpr qreal ColZener = 210;
constexpr qreal ColDqPullUp = 256;
constexpr qreal ColGatePullUp = 290;
constexpr qreal ColSwitchSource = 315;
constexpr qreal ColTxdPullDown = 250;
constexpr qreal ColReceiver = 276;  // drain and source leads of the receiving transistor
constexpr qreal ColDriverGate = 330;
constexpr qreal ColContact = 420;

constexpr qreal ZenerLength = 32;  // terminal to terminal
constexpr qreal PullDownLength = 40;

constexpr qreal ChipLeft = 452;
constexpr qreal ChipRight = 512;
constexpr qreal ChipTop = 78;
constexpr qreal ChipBottom = 202;
constexpr qreal ColChipGround = 438;

constexpr qreal ContactUpper = 248;
constexpr qreal ContactLower = 266;
constexpr qreal ContactRadius = 3;
constexpr qreal ContactGroundLead = 10;

// Symbol sizes. Even widths keep the outlines on whole pixels.
constexpr qreal ResistorLength = 24;
constexpr qreal ResistorWidth = 8;
constexpr qreal DiodeHalfLength = 5;
constexpr qreal DiodeHalfWidth = 6;
constexpr qreal ZenerFlag = 3;
constexpr qreal DotRadius = 2.5;
constexpr qreal GroundLead = 6;
constexpr qreal GroundBarStep = 3;
constexpr qreal GroundBarHalfWidths[] = {8, 5, 2};
constexpr qreal LabelGap = 6;  // between a part and its label
constexpr int FontPixels = 11;

// A MOSFET in its own frame: channel on the y axis, centred at the origin,
// gate to the left, drain up, source down; parts are placed by rotating or
// mirroring this frame.
constexpr qreal MosChannelHalf = 12;
constexpr qreal MosChannelGap = 3;  // half the gap between the channel's three pieces
constexpr qreal MosGatePlate = -5;
constexpr qreal MosGateReach = -20;  // gate terminal
constexpr qreal MosLeadColumn = 12;  // drain, source and body leads
constexpr qreal MosLeadRow = 9;      // drain above, source below the body line
constexpr qreal MosReach = 20;       // drain and source terminals
constexpr qreal MosArrowLength = 6;
constexpr qreal MosArrowHalfWidth = 3;

enum class Channel { N, P };

struct ConnectorPin {
    const char* signal;
    const char* db25;
    const char* db9;
    qreal row;
};

constexpr ConnectorPin ConnectorPins[] = {
    {"RTS", "4", "7", RowRts}, {"DTR", "20", "4", RowSupply}, {"RXD", "3", "2", RowRxd},
    {"TXD", "2", "3", RowTxd}, {"GND", "7", "5", RowGnd},
};

QFont LabelFont()
{
    QFont font = WindowFonts::SansSerif(FontPixels);
    // Grey edges only: the picture must stay black on white.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return font;
}

void Wire(QPainter& p, std::initializer_list<QPointF> points)
{
    p.drawPolyline(points.begin(), static_cast<int>(points.size()));
}

void Dot(QPainter& p, QPointF at)
{
    p.save();
    p.setBrush(Qt::black);
    p.drawEllipse(at, DotRadius, DotRadius);
    p.restore();
}

// Text placed so that `anchor` is the point of its box named by `align`.
void Label(QPainter& p, QPointF anchor, Qt::Alignment align, const QString& text)
{
    constexpr qreal Room = 200;
    QRectF box(0, 0, Room, Room);
    if (align & Qt::AlignLeft)
        box.moveLeft(anchor.x());
    else if (align & Qt::AlignRight)
        box.moveRight(anchor.x());
    else
        box.moveLeft(anchor.x() - Room / 2);
    if (align & Qt::AlignTop)
        box.moveTop(anchor.y());
    else if (align & Qt::AlignBottom)
        box.moveBottom(anchor.y());
    else
        box.moveTop(anchor.y() - Room / 2);
    p.drawText(box, static_cast<int>(align), text);
}

void Label(QPainter& p, QPointF anchor, Qt::Alignment align, const char* text)
{
    Label(p, anchor, align, QString::fromLatin1(text));
}

QPointF Middle(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

// A box resistor between two terminals on one row or one column.
void Resistor(QPainter& p, QPointF a, QPointF b)
{
    const QPointF mid = Middle(a, b);
    const bool vertical = a.x() == b.x();
    const QPointF half = vertical ? QPointF(0, ResistorLength / 2) : QPointF(ResistorLength / 2, 0);
    const QPointF along = (b - a).y() < 0 || (b - a).x() < 0 ? -half : half;
    Wire(p, {a, mid - along});
    Wire(p, {mid + along, b});
    const QSizeF size = vertical ? QSizeF(ResistorWidth, ResistorLength) : QSizeF(ResistorLength, ResistorWidth);
    p.drawRect(QRectF(mid - QPointF(size.width() / 2, size.height() / 2), size));
}

// A Zener diode standing on a column, cathode above.
void Zener(QPainter& p, QPointF cathode, QPointF anode)
{
    const QPointF mid = Middle(cathode, anode);
    const qreal x = mid.x();
    const qreal bar = mid.y() - DiodeHalfLength;
    const qreal base = mid.y() + DiodeHalfLength;
    Wire(p, {cathode, QPointF(x, bar)});
    Wire(p, {QPointF(x, base), anode});
    const QPointF triangle[] = {{x, bar}, {x - DiodeHalfWidth, base}, {x + DiodeHalfWidth, base}};
    p.drawPolygon(triangle, 3);
    Wire(p, {{x - DiodeHalfWidth - ZenerFlag, bar - ZenerFlag},
             {x - DiodeHalfWidth, bar},
             {x + DiodeHalfWidth, bar},
             {x + DiodeHalfWidth + ZenerFlag, bar + ZenerFlag}});
}

void Ground(QPainter& p, QPointF top)
{
    const qreal firstBar = top.y() + GroundLead;
    Wire(p, {top, QPointF(top.x(), firstBar)});
    qreal y = firstBar;
    for (const qreal half : GroundBarHalfWidths) {
        Wire(p, {QPointF(top.x() - half, y), QPointF(top.x() + half, y)});
        y += GroundBarStep;
    }
}

QTransform MosfetFrame(QPointF channelCentre, qreal rotation, bool gateOnRight)
{
    QTransform frame;
    frame.translate(channelCentre.x(), channelCentre.y());
    frame.rotate(rotation);
    if (gateOnRight)
        frame.scale(-1, 1);
    return frame;
}

QPointF MosfetGate(const QTransform& frame)
{
    return frame.map(QPointF(MosGateReach, 0));
}

QPointF MosfetDrain(const QTransform& frame)
{
    return frame.map(QPointF(MosLeadColumn, -MosReach));
}

QPointF MosfetSource(const QTransform& frame)
{
    return frame.map(QPointF(MosLeadColumn, MosReach));
}

// Enhancement MOSFET with its body tied to the source; the arrow on the body
// lead points into the channel for N and out of it for P.
void Mosfet(QPainter& p, const QTransform& frame, Channel channel)
{
    p.save();
    p.setTransform(frame, true);
    Wire(p, {{MosGateReach, 0}, {MosGatePlate, 0}});
    Wire(p, {{MosGatePlate, -MosChannelHalf}, {MosGatePlate, MosChannelHalf}});
    const qreal pieceEnd = MosLeadRow - MosChannelGap;
    Wire(p, {{0, -MosChannelHalf}, {0, -pieceEnd}});
    Wire(p, {{0, -MosChannelGap}, {0, MosChannelGap}});
    Wire(p, {{0, pieceEnd}, {0, MosChannelHalf}});
    Wire(p, {{0, -MosLeadRow}, {MosLeadColumn, -MosLeadRow}, {MosLeadColumn, -MosReach}});
    Wire(p, {{0, MosLeadRow}, {MosLeadColumn, MosLeadRow}, {MosLeadColumn, MosReach}});
    Wire(p, {{0, 0}, {MosLeadColumn, 0}, {MosLeadColumn, MosLeadRow}});

    const qreal tip = channel == Channel::N ? MosChannelGap : MosLeadColumn - MosChannelGap;
    const qreal base = channel == Channel::N ? tip + MosArrowLength : tip - MosArrowLength;
    const QPointF arrow[] = {{tip, 0}, {base, -MosArrowHalfWidth}, {base, MosArrowHalfWidth}};
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 3);
    p.restore();
}

void DrawConnector(QPainter& p)
{
    p.drawRect(QRectF(QPointF(ConnectorLeft, ConnectorTop), QPointF(ConnectorRight, ConnectorBottom)));
    Wire(p, {{ConnectorLeft, ConnectorHeaderRule}, {ConnectorRight, ConnectorHeaderRule}});
    const qreal header = (ConnectorTop + ConnectorHeaderRule) / 2;
    Label(p, {ColumnDb25, header}, Qt::AlignCenter, "DB25");
    Label(p, {ColumnDb9, header}, Qt::AlignCenter, "DB9");
    for (const ConnectorPin& pin : ConnectorPins) {
        Label(p, {ColumnDb25, pin.row}, Qt::AlignCenter, pin.db25);
        Label(p, {ColumnDb9, pin.row}, Qt::AlignCenter, pin.db9);
        Label(p, {ColumnSignal, pin.row}, Qt::AlignLeft | Qt::AlignVCenter, pin.signal);
    }
    Wire(p, {{ConnectorRight, RowGnd}, {ColConnectorGround, RowGnd}});
    Ground(p, {ColConnectorGround, RowGnd});
}

// DTR feeds the supply node through the 1K0; the Zener holds it, and the
// P-channel switch, driven by RTS, passes it on to the chip.
void DrawSupply(QPainter& p)
{
    const QPointF dtrTap(ColDtrTap, RowSupply);
    const QPointF feedEnd(ColFeedEnd, RowSupply);
    Wire(p, {{ConnectorRight, RowSupply}, dtrTap});
    Dot(p, dtrTap);
    Resistor(p, dtrTap, feedEnd);
    Label(p, Middle(dtrTap, feedEnd) - QPointF(0, LabelGap), Qt::AlignHCenter | Qt::AlignBottom, "1K0");

    const QTransform switchFrame = MosfetFrame({ColSwitchSource + MosReach, RowSupply - MosLeadColumn}, 90, false);
    const QPointF source = MosfetSource(switchFrame);
    Wire(p, {feedEnd, source});

    const QPointF zenerTop(ColZener, RowSupply);
    const QPointF zenerBottom(ColZener, RowSupply + ZenerLength);
    Dot(p, zenerTop);
    Zener(p, zenerTop, zenerBottom);
    Ground(p, zenerBottom);
    Label(p, Middle(zenerTop, zenerBottom) + QPointF(DiodeHalfWidth + ZenerFlag + LabelGap, 0),
          Qt::AlignLeft | Qt::AlignVCenter, "5V1");

    const QPointF gatePullTop(ColGatePullUp, RowRts);
    const QPointF gatePullBottom(ColGatePullUp, RowSupply);
    Dot(p, gatePullBottom);
    Dot(p, gatePullTop);
    Resistor(p, gatePullBottom, gatePullTop);
    Label(p, Middle(gatePullTop, gatePullBottom) - QPointF(ResistorWidth / 2 + LabelGap, 0),
          Qt::AlignRight | Qt::AlignVCenter, "10K");

    const QPointF gate = MosfetGate(switchFrame);
    Wire(p, {{ConnectorRight, RowRts}, {gate.x(), RowRts}, gate});
    Mosfet(p, switchFrame, Channel::P);
    Label(p, QPointF(gate.x(), RowSupply + LabelGap), Qt::AlignHCenter | Qt::AlignTop, "BSS84");

    Wire(p, {MosfetDrain(switchFrame), {ChipLeft, RowSupply}});
}

// The data line: pulled up from the supply node, pulled low by TXD through the
// driver, read back onto RXD through the receiver, and brought out to the
// chip and the touch memory contact.
void DrawDataLine(QPainter& p)
{
    const QPointF rxdTap(ColDtrTap, RowRxd);
    Resistor(p, {ColDtrTap, RowSupply}, rxdTap);
    Label(p, Middle({ColDtrTap, RowSupply}, rxdTap) + QPointF(ResistorWidth / 2 + LabelGap, 0),
          Qt::AlignLeft | Qt::AlignVCenter, "4K7");
    Dot(p, rxdTap);

    const QPointF pullUpTop(ColDqPullUp, RowSupply);
    const QPointF pullUpBottom(ColDqPullUp, RowDq);
    Dot(p, pullUpTop);
    Resistor(p, pullUpTop, pullUpBottom);
    Label(p, Middle(pullUpTop, pullUpBottom) + QPointF(ResistorWidth / 2 + LabelGap, 0),
          Qt::AlignLeft | Qt::AlignVCenter, "4K7");
    Wire(p, {pullUpBottom, {ChipLeft, RowDq}});

    // The receiver faces left so that RXD reaches its drain and DQ its gate
    // without crossing.
    const QTransform receiver = MosfetFrame({ColReceiver + MosLeadColumn, RowRxd + MosReach}, 0, true);
    Wire(p, {{ConnectorRight, RowRxd}, MosfetDrain(receiver)});
    Mosfet(p, receiver, Channel::N);
    const QPointF receiverGate = MosfetGate(receiver);
    Wire(p, {receiverGate, {receiverGate.x(), RowDq}});
    Dot(p, {receiverGate.x(), RowDq});
    Ground(p, MosfetSource(receiver));
    Label(p, QPointF(ColReceiver - LabelGap, RowRxd + MosReach), Qt::AlignRight | Qt::AlignVCenter, "BSS138");

    const QPointF pullDownTop(ColTxdPullDown, RowTxd);
    const QPointF pullDownBottom(ColTxdPullDown, RowTxd + PullDownLength);
    const QTransform driver = MosfetFrame({ColDriverGate - MosGateReach, RowTxd}, 0, false);
    Wire(p, {{ConnectorRight, RowTxd}, MosfetGate(driver)});
    Dot(p, pullDownTop);
    Resistor(p, pullDownTop, pullDownBottom);
    Ground(p, pullDownBottom);
    Label(p, Middle(pullDownTop, pullDownBottom) + QPointF(ResistorWidth / 2 + LabelGap, 0),
          Qt::AlignLeft | Qt::AlignVCenter, "10K");
    Mosfet(p, driver, Channel::N);
    const QPointF driverDrain = MosfetDrain(driver);
    Wire(p, {driverDrain, {driverDrain.x(), RowDq}});
    Dot(p, {driverDrain.x(), RowDq});
    Ground(p, MosfetSource(driver));
    Label(p, QPointF(driverDrain.x() + LabelGap, RowTxd), Qt::AlignLeft | Qt::AlignVCenter, "BSS138");

    Dot(p, {ColContact, RowDq});
    Wire(p, {{ColContact, RowDq}, {ColContact, ContactUpper - ContactRadius}});
    p.drawEllipse(QPointF(ColContact, ContactUpper), ContactRadius, ContactRadius);
    p.drawEllipse(QPointF(ColContact, ContactLower), ContactRadius, ContactRadius);
    const QPointF contactGround(ColContact, ContactLower + ContactRadius + ContactGroundLead);
    Wire(p, {{ColContact, ContactLower + ContactRadius}, contactGround});
    Ground(p, contactGround);
    Label(p, QPointF(ColContact + ContactRadius + LabelGap, Middle({0, ContactUpper}, {0, ContactLower}).y()),
          Qt::AlignLeft | Qt::AlignVCenter, "TOUCH MEMORY");
}

void DrawChip(QPainter& p)
{
    p.drawRect(QRectF(QPointF(ChipLeft, ChipTop), QPointF(ChipRight, ChipBottom)));
    Label(p, {ChipLeft + LabelGap, RowSupply}, Qt::AlignLeft | Qt::AlignVCenter, "VDD");
    Label(p, {ChipLeft + LabelGap, RowDq}, Qt::AlignLeft | Qt::AlignVCenter, "DQ");
    Label(p, {ChipLeft + LabelGap, RowChipGnd}, Qt::AlignLeft | Qt::AlignVCenter, "GND");
    Wire(p, {{ChipLeft, RowChipGnd}, {ColChipGround, RowChipGnd}});
    Ground(p, {ColChipGround, RowChipGnd});
}

}  // namespace

QImage SchematicPainter::Render(qreal scale)
{
    QImage image(qRound(Width * scale), qRound(Height * scale), QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

void SchematicPainter::Paint(QPainter& painter)
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Whole-pixel coordinates then fall on pixel centres, so 1-pixel wires stay crisp.
    painter.translate(0.5, 0.5);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(LabelFont());

    DrawConnector(painter);
    DrawSupply(painter);
    DrawDataLine(painter);
    DrawChip(painter);
    painter.restore();
}
