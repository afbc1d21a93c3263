/*
 * Fetches a span of days over a local socket, driven by the socket's signals. start connects; the
 * service's hello triggers the request; readLines cuts the bytes into lines and take adds each to
 * days_ until the end line hands the result over. socket_ is the mark of a read under way: close
 * clears it, and the ending paths go through close before they emit, so a slot may call start
 * again.
 */
#include "ServiceDays.h"

#include <QLocalSocket>
#include <array>

#include "ServiceConnect.h"
#include "ViewerMessages.h"

namespace pravolix {

ServiceDays::ServiceDays(QObject* parent) : QObject(parent), framer_(kMaxServiceLineBytes) {}

ServiceDays::~ServiceDays() { close(); }

void ServiceDays::start(const QString& socketPath, const std::string& serial, const DaySpan& span) {
    cancel();
    serial_ = serial;
    span_ = span;
    // Both ends count: the 1st to the 3rd is 2 days apart, plus 1 makes 3.
    daysTotal_ = static_cast<int>(span.first.daysTo(span.last)) + 1;
    days_ = std::make_unique<StationDays>();
    // A fresh framer, or half a line left from a cancelled read would be joined to the new
    // answer's first line.
    framer_ = LineFramer(kMaxServiceLineBytes);
    asked_ = false;
    socket_ = new QLocalSocket(this);
    // Connected before connectToServer, which can fail on the spot; failed may then be emitted
    // before start returns.
    connect(socket_, &QLocalSocket::readyRead, this, &ServiceDays::readLines);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        fail(QStringLiteral("pravolixd closed the connection before the days' end"));
    });
    connect(socket_, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError) {
        // The error text is read while the socket is still held, as fail lets go of it.
        if (socket_) fail(QStringLiteral("Cannot reach pravolixd: ") + socket_->errorString());
    });
    // A Unix socket connects at once or not at all: no wait for the window.
    socket_->connectToServer(socketPath);
}

void ServiceDays::cancel() { close(); }

// The order matters. socket_ is cleared and the signals are cut before abort, whose disconnected
// signal would otherwise be reported as a failure. deleteLater is needed because this often runs
// inside one of the socket's own signals.
void ServiceDays::close() {
    if (!socket_) return;
    QLocalSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    days_.reset();
}

void ServiceDays::fail(const QString& message) {
    // With no read under way there is nothing to report, so one read fails at most once.
    if (!socket_) return;
    close();
    emit failed(message);
}

void ServiceDays::readLines() {
    std::array<char, 65536> chunk{};
    // socket_ is tested on each turn, since handling a line can close the connection.
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 got = socket_->read(chunk.data(), chunk.size());
        if (got <= 0) return;
        if (!framer_.append(chunk.data(), static_cast<std::size_t>(got))) {
            fail(QStringLiteral("pravolixd sent a line longer than this window takes"));
            return;
        }
        // One chunk can hold several lines, or only part of one, which the framer keeps. Once take
        // says the answer ended, return at once: a slot may have started a new read and replaced
        // the framer.
        while (auto line = framer_.next())
            if (take(*line)) return;
    }
}

bool ServiceDays::take(const QByteArray& line) {
    ServiceMessage message;
    try {
        message = decodeServiceMessage(line);
    } catch (const BadViewerMessage& error) {
        fail(QStringLiteral("pravolixd sent a line this window cannot read: ") +
             QString::fromUtf8(error.what()));
        return true;
    }
    using Type = ServiceMessage::Type;
    switch (message.type) {
        case Type::Hello: {
            // The request goes out once; a repeated hello is passed over.
            if (asked_) break;
            asked_ = true;
            ViewerRequest request;
            request.op = ViewerRequest::Op::Days;
            request.serial = serial_;
            request.span = span_;
            socket_->write(encodeRequest(request));
            break;
        }
        case Type::Refused:
        case Type::Busy:
        case Type::Error:
            fail(QString::fromStdString(message.message));
            return true;
        case Type::Days:
            // Lines for another serial are skipped and do not end the read.
            if (message.serial != serial_) break;
            for (const ReadingHistory::Entry& entry : message.entries)
                days_->history.append(entry.position, entry.value, entry.state, entry.gapBefore);
            break;
        case Type::Day:
            if (message.serial != serial_) break;
            days_->days.push_back(message.day);
            emit progress(static_cast<int>(days_->days.size()), daysTotal_);
            break;
        case Type::DaysEnd: {
            if (message.serial != serial_) break;
            // Moved out before close, which would discard the days.
            std::shared_ptr<const StationDays> days(std::move(days_));
            close();
            emit finished(days);
            return true;
        }
        default:
            break;
    }
    return false;
}

}  // namespace pravolix
