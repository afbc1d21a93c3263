/*
 * Judges the text as a whole: a single bad sequence makes every byte count as Latin-1, so a lone
 * E9 byte comes out as C3 A9.
 */
#include "Utf8Text.h"

#include <QString>
#include <QStringDecoder>

namespace pravolix::mail {

std::string utf8Text(std::string_view bytes) {
    // Stateless, so a sequence cut off at the end counts as an error and is not held back for more
    // input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded =
        utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return std::string(bytes);
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
        .toUtf8()
        .toStdString();
}

}  // namespace pravolix::mail
