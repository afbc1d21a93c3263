/*
 * Renders a graphics view's viewport into memory, as SVG or PNG by the path's ending, and only
 * then writes the bytes to disk.
 */
#include "TrendPicture.h"

#include <QBuffer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <stdexcept>

namespace pravolix {
namespace {

constexpr int kPngScale = 2;

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that commit() puts in place of `path`, so a failure at
    // any step leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

}  // namespace

void saveTrendPicture(QGraphicsView& view, const QString& path) {
    const QSize size = view.viewport()->size();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Pravolix trend"));
        QPainter painter(&svg);
        view.render(&painter, QRectF(QPointF(0, 0), size), QRect(QPoint(0, 0), size));
    } else {
        QImage image(size * kPngScale, QImage::Format_RGB32);
        // A new QImage holds undefined pixels until it is filled.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before save() reads the image.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            view.render(&painter, QRectF(image.rect()), QRect(QPoint(0, 0), size));
        }
        image.save(&buffer, "PNG");
    }
    writeFile(path, buffer.data());
}

}  // namespace pravolix
