#include "PictureNaming.h"

#include <QRegularExpression>

#include "LogFormat.h"

namespace pravolix {
namespace {

QString spanOf(const ReadingHistory& history) {
    if (history.empty()) return QStringLiteral("no readings");
    const std::int64_t first = history.at(0).position;
    const std::int64_t last = history.at(history.size() - 1).position;
    if (!history.timed()) return QStringLiteral("readings %1 to %2").arg(first).arg(last);
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(first);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(last);
    const QString time = QStringLiteral("HH:mm:ss");
    const QString dateAndTime = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    if (from.date() == to.date())
        return from.toString(dateAndTime) + QStringLiteral(" to ") + to.toString(time);
    return from.toString(dateAndTime) + QStringLiteral(" to ") + to.toString(dateAndTime);
}

}  // namespace

QString trendTitle(const QString& serial, const ReadingHistory& history, const QString& source) {
    return QStringLiteral("Pravolix S/N %1, %2, %3").arg(serial, spanOf(history), source);
}

QString pictureFileName(const QString& serial, const QDateTime& at, const QString& suffix) {
    // The data log's own stamp: <prefix>yymmdd_hhnnss.txt.
    const QString prefix =
        QString::fromLatin1(kLogFilePrefix.data(), static_cast<qsizetype>(kLogFilePrefix.size()));
    const QString logName = QString::fromStdString(LogFormat::fileName(at));
    const QString stamp = logName.mid(prefix.size(), 13);
    QString safeSerial = serial;
    safeSerial.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    return prefix + safeSerial + QLatin1Char('_') + stamp + QLatin1Char('.') + suffix;
}

}  // namespace pravolix
