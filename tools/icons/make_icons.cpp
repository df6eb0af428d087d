// SPDX-License-Identifier: GPL-3.0-or-later
// Draws Tovix's toolbar, table and application icons and writes them as PNG files.
//
// Rebuild and rerun from the repository root:
//
//   cmake -S tools/icons -B build-icons && cmake --build build-icons -j2 && build-icons/make_icons
//   src/app/icons
//
// The small icons are designed on a 16-unit grid and written at 16x16 and 32x32
// (name@2x.png); the application icon is designed on a 32-unit grid and written at
// several sizes (tovix-<size>.png). Strokes that should be crisp sit on half units
// at 16 px. The qt_add_resources call in src/app/CMakeLists.txt lists the files; update it when
// adding an icon.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

const QColor kInk(0x2b, 0x2b, 0x2b);
const QColor kRed(0xd8, 0x2a, 0x1e);
const QColor kDarkRed(0x80, 0x10, 0x0c);
const QColor kGreen(0x2e, 0xa8, 0x3a);
const QColor kDarkGreen(0x15, 0x62, 0x1c);
const QColor kYellow(0xff, 0xd2, 0x1a);
const QColor kAmber(0xc0, 0x78, 0x00);
const QColor kBlue(0x2a, 0x6f, 0xd0);
const QColor kDarkBlue(0x14, 0x3c, 0x80);

using Painter = std::function<void(QPainter&)>;

QPointF Polar(QPointF centre, qreal radius, qreal degrees) {
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), -radius * qSin(a));
}

// A star outline alternating between two radii, first point straight up.
QPolygonF Star(QPointF centre, int points, qreal outer, qreal inner) {
    QPolygonF poly;
    for (int i = 0; i < 2 * points; ++i)
        poly << Polar(centre, i % 2 ? inner : outer, 90.0 + 180.0 * i / points);
    return poly;
}

// A tick drawn twice: the dark copy nudged right shows as an edge along the
// right-hand side of both strokes.
void Tick(QPainter& p, const QColor& fill, const QColor& edge) {
    QPainterPath path;
    path.moveTo(2.2, 8.2);
    path.lineTo(6.0, 12.0);
    path.lineTo(12.8, 3.4);
    QPen pen(edge, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(pen);
    p.drawPath(path.translated(0.9, 0.3));
    pen.setColor(fill);
    p.setPen(pen);
    p.drawPath(path);
}

// A sheet of paper with its top-right corner folded, three lines of text and a
// sparkle at the top-left corner.
void DrawOpen(QPainter& p) {
    const QPolygonF sheet{{5.5, 1.5}, {11.5, 1.5}, {14.5, 4.5}, {14.5, 14.5}, {5.5, 14.5}};
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.setBrush(QColor(0xd4, 0xd4, 0xd4));
    p.drawPolygon(QPolygonF{{11.5, 1.5}, {11.5, 4.5}, {14.5, 4.5}});

    p.setPen(QPen(QColor(0x8c, 0x96, 0xa4), 1.0, Qt::SolidLine, Qt::FlatCap));
    for (qreal y : {7.5, 9.5, 11.5})
        p.drawLine(QPointF(7.0, y), QPointF(y == 11.5 ? 11.0 : 13.0, y));

    const QPointF c(3.5, 4.5);
    p.setPen(QPen(kAmber, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.setBrush(kYellow);
    p.drawPolygon(Star(c, 4, 4.0, 1.2));
    p.setPen(QPen(kYellow.darker(110), 1.0, Qt::SolidLine, Qt::RoundCap));
    for (qreal a : {45.0, 135.0, 225.0, 315.0}) p.drawLine(Polar(c, 1.8, a), Polar(c, 2.9, a));
}

// A red arrow running anticlockwise round most of a circle, its head pointing
// up into the gap at the top right.
void DrawRefresh(QPainter& p) {
    const QPointF c(8.0, 8.5);
    const qreal r = 5.0;
    QPainterPath arc;
    arc.arcMoveTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 75.0);
    arc.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 75.0, 283.0);

    QPainterPathStroker stroker;
    stroker.setWidth(2.4);
    stroker.setCapStyle(Qt::FlatCap);
    QPainterPath shape = stroker.createStroke(arc);
    QPainterPath head;
    const qreal x = c.x() + r;
    head.addPolygon(QPolygonF{{x - 3.6, c.y() - 0.4}, {x + 3.6, c.y() - 0.4}, {x, c.y() - 5.2}});
    head.closeSubpath();
    shape = shape.united(head).simplified();

    QLinearGradient fill(0, 2, 0, 15);
    fill.setColorAt(0, kRed.lighter(115));
    fill.setColorAt(1, kRed.darker(110));
    p.setPen(QPen(kDarkRed, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shape);
}

// Information: a blue disc with a white "i", the usual sign for "about".
void DrawAbout(QPainter& p) {
    const QPointF c(8.0, 8.0);
    QRadialGradient fill(QPointF(6.5, 5.5), 8.0);
    fill.setColorAt(0.0, kBlue.lighter(135));
    fill.setColorAt(1.0, kBlue);
    p.setPen(QPen(kDarkBlue, 0.9));
    p.setBrush(fill);
    p.drawEllipse(c, 7.0, 7.0);

    // Two units wide on whole units, so the letter stays sharp at 16 px.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(7.0, 3.0, 2.0, 2.0), 0.6, 0.6);
    p.drawRoundedRect(QRectF(7.0, 6.5, 2.0, 6.5), 0.5, 0.5);
}

// A clock face: white dial, dark rim, hour marks and two hands at three o'clock.
// Centred on a half unit so the one-unit hands fall on whole pixels at 16 px.
void DrawAutorefresh(QPainter& p) {
    const QPointF c(7.5, 7.5);
    p.setPen(QPen(QColor(0x2c, 0x34, 0x40), 1.3));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 6.6, 6.6);

    p.setPen(QPen(QColor(0x90, 0x98, 0xa4), 1.0, Qt::SolidLine, Qt::FlatCap));
    for (qreal a : {0.0, 90.0, 180.0, 270.0}) p.drawLine(Polar(c, 5.6, a), Polar(c, 4.5, a));

    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(c, QPointF(7.5, 3.0));   // minute hand
    p.drawLine(c, QPointF(10.5, 7.5));  // hour hand
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawEllipse(c, 1.0, 1.0);
}

void DrawMark(QPainter& p) {
    Tick(p, kRed, kDarkRed);
}

void DrawOk(QPainter& p) {
    Tick(p, kGreen, kDarkGreen);
}

// Application icon on a 32-unit grid: a blue globe with a parchment ledger
// (crimson header, rows of entries with small flags) laid over its lower right.
void DrawTovix(QPainter& p) {
    const QPointF c(12.5, 12.5);
    const qreal r = 11.0;
    QRadialGradient sea(QPointF(9.0, 8.5), 15.0);
    sea.setColorAt(0.0, QColor(0x5a, 0xa0, 0xf0));
    sea.setColorAt(1.0, QColor(0x17, 0x4a, 0x9c));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(c, r, r);

    QPainterPath globe;
    globe.addEllipse(c, r, r);
    p.save();
    p.setClipPath(globe);
    p.setBrush(QColor(0x4c, 0xb0, 0x4a));
    const QRectF land[] = {{2.0, 4.0, 10.0, 7.0}, {8.0, 2.0, 5.0, 4.0},  {2.5, 10.0, 6.0, 9.0},
                           {4.0, 16.0, 3.0, 5.0}, {13.0, 3.5, 9.0, 5.0}, {18.0, 7.0, 3.5, 4.0}};
    for (const QRectF& blob : land) p.drawEllipse(blob);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 0.7));
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    for (qreal dy : {-5.5, 0.0, 5.5}) {
        const qreal half = qSqrt(r * r - dy * dy);
        p.drawLine(QPointF(c.x() - half, c.y() + dy), QPointF(c.x() + half, c.y() + dy));
    }
    p.restore();
    p.setPen(QPen(QColor(0x0e, 0x2a, 0x5a), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);

    const QRectF ledger(12.5, 12.5, 18.0, 18.0);
    const QColor brown(0x5a, 0x3a, 0x18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(ledger.translated(1.0, 1.0).adjusted(0, 0, -0.5, -0.5));
    p.setBrush(QColor(0xf7, 0xe8, 0xbe));
    p.drawRect(ledger);
    p.setBrush(QColor(0xb8, 0x20, 0x28));
    p.drawRect(QRectF(ledger.left(), ledger.top(), ledger.width(), 4.0));

    const QColor flags[] = {QColor(0x1f, 0x5f, 0xc8), QColor(0xe0, 0xa0, 0x10),
                            QColor(0x2e, 0x9a, 0x3a)};
    for (int i = 0; i < 3; ++i) {
        const qreal top = ledger.top() + 4.0 + 4.66 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(flags[i]);
        p.drawRect(QRectF(ledger.left() + 1.5, top + 1.3, 3.0, 2.2));
        p.setPen(QPen(QColor(0x8a, 0x6a, 0x40), 1.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(ledger.left() + 7.0, top + 2.4),
                   QPointF(ledger.right() - 1.5 - 2.0 * i, top + 2.4));
        if (i > 0) {
            p.setPen(QPen(QColor(0xc4, 0xa8, 0x78), 0.6));
            p.drawLine(QPointF(ledger.left(), top), QPointF(ledger.right(), top));
        }
    }
    p.setPen(QPen(QColor(0xc4, 0xa8, 0x78), 0.6));
    p.drawLine(QPointF(ledger.left() + 5.75, ledger.top() + 4.0),
               QPointF(ledger.left() + 5.75, ledger.bottom()));

    p.setPen(QPen(brown, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(ledger);
}

bool Render(const QString& path, int size, qreal designSize, const Painter& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / designSize, size / designSize);
        draw(p);
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make_icons: cannot create %s\n", argv[1]);
        return 1;
    }

    const struct {
        const char* name;
        Painter draw;
    } small[] = {
        {"open", DrawOpen},   {"refresh", DrawRefresh},
        {"about", DrawAbout}, {"autorefresh", DrawAutorefresh},
        {"mark", DrawMark},   {"ok", DrawOk},
    };

    bool ok = true;
    for (const auto& icon : small) {
        const QString name = QString::fromLatin1(icon.name);
        ok &= Render(out.filePath(name + ".png"), 16, 16.0, icon.draw);
        ok &= Render(out.filePath(name + "@2x.png"), 32, 16.0, icon.draw);
    }
    for (int size : {32, 48, 64, 128, 256})
        ok &= Render(out.filePath(QStringLiteral("tovix-%1.png").arg(size)), size, 32.0, DrawTovix);
    return ok ? 0 : 1;
}
