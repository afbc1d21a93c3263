/*
 * Words a saved picture's title and file name from a serial, the readings' span and a time. The
 * title takes its span from the first and last reading, so it relies on the history being in
 * order.
 */
#include "PictureNaming.h"

#include "LogFormat.h"

namespace pravolix {
namespace {

QString spanOf(const ReadingHistory& history) {
    if (history.empty()) return QStringLiteral("no readings");
    const std::int64_t first = history.at(0).position;
    const std::int64_t last = history.at(history.size() - 1).position;
    // Positions of an untimed history are plain numbers, not milliseconds, and must not be turned
    // into dates.
    if (!history.timed()) return QStringLiteral("readings %1 to %2").arg(first).arg(last);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(first);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(last);
    const QString time = QStringLiteral("HH:mm:ss");
    const QString dateAndTime = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // Compared in local time; within one day the date is written once.
    if (from.date() == to.date())
        return from.toString(dateAndTime) + QStringLiteral(" to ") + to.toString(time);
    return from.toString(dateAndTime) + QStringLiteral(" to ") + to.toString(dateAndTime);
}

}  // namespace

QString trendTitle(const QString& serial, const ReadingHistory& history, const QString& source) {
    // One arg() call with three texts fills them in a single pass, so a "%2" inside a serial or
    // source stays as it is.
    return QStringLiteral("Pravolix S/N %1, %2, %3").arg(serial, spanOf(history), source);
}

QString pictureFileName(const QString& serial, const QDateTime& at, const QString& suffix) {
    return QString::fromStdString(
        LogFormat::stampedFileName(serial.toStdString(), at, suffix.toStdString()));
}

}  // namespace pravolix
