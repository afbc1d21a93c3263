#pragma once

#include <QDateTime>
#include <string>

#include "MailTypes.h"

namespace pravolix::mail {

// RFC 5322 date with English names and a numeric zone offset:
// "Tue, 6 Feb 2024 09:05:07 +0100". Raises for an invalid date or a year
// outside 1 to 9999.
std::string rfc5322Date(const QDateTime& date);

// Header lines, an empty line and the dot-stuffed body, every line ended by
// CR LF; the final "." is the dialogue's business.
std::string composeMessage(const WarningMessage& message);

}  // namespace pravolix::mail
