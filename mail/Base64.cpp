/*
 * Encodes bytes as padded base64 through QByteArray; embedded NULs are kept.
 */
#include "Base64.h"

#include <QByteArray>

namespace pravolix::mail {

std::string base64(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size())).toBase64().toStdString();
}

}  // namespace pravolix::mail
