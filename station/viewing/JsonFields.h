/*
 * Small helpers that write one JSON object per line and read fields back strictly. The readers
 * take the exception class as a template argument, so the same check can blame a request or an
 * answer. A missing key fails like a wrong type, because Qt returns an undefined value for it.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <cmath>
#include <limits>
#include <string>

// The checks every line of the viewers' socket shares, for either error
// class, so the viewer's and the service's decoders read fields alike.
namespace pravolix::json {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

// Qt escapes line breaks inside strings, so the only newline is the one that ends the line.
inline QByteArray line(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

template <typename Error>
QJsonObject parseObject(const QByteArray& text) {
    QByteArray body = text;
    // The line end is optional here, so framed and unframed text both parse.
    if (body.endsWith('\n')) body.chop(1);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON that is not an object, such as an array, is refused as well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw Error("not a JSON object");
    return document.object();
}

template <typename Error>
std::string stringField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) throw Error(std::string("\"") + key + "\" must be a string");
    return value.toString().toStdString();
}

template <typename Error>
std::string serialField(const QJsonObject& object, const char* key) {
    std::string serial = stringField<Error>(object, key);
    if (serial.empty()) throw Error(std::string("\"") + key + "\" must not be empty");
    return serial;
}

template <typename Error>
bool boolField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) throw Error(std::string("\"") + key + "\" must be true or false");
    return value.toBool();
}

// 3 and 3.0 pass; 3.5 and the string "3" do not. The range is tested while the number is still a
// double, because casting one outside int is undefined behaviour.
template <typename Error>
int integerValue(const QJsonValue& value, const char* key) {
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number ||
        number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        throw Error(std::string("\"") + key + "\" must be a whole number");
    return static_cast<int>(number);
}

}  // namespace pravolix::json
