/*
 * Picks the window manager's close request out of the raw X11 events and closes the window itself
 * while a modal box stands. The constructor looks up the two atoms the filter compares with; the
 * filter then narrows each event by type, atoms, modal state and window id, and leaves the rest to
 * Qt.
 */
#include "CloseUnderModalBox.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

namespace pravolix {
namespace {

// Waits for the server's reply, which the caller of xcb must free. A failed request gives 0, the
// value of no atom.
std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply) return 0;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

CloseUnderModalBox::CloseUnderModalBox(QWidget& window) : window_(window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers for X11 too, without a connection.
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    protocolsAtom_ = internAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom_ = internAtom(connection, "WM_DELETE_WINDOW");
    if (deleteWindowAtom_) QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseUnderModalBox::~CloseUnderModalBox() {
    // The application object may already be gone; removing a filter that was not installed does
    // nothing.
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool CloseUnderModalBox::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client: 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->type != protocolsAtom_ || request->data.data32[0] != deleteWindowAtom_)
        return false;
    // Without a modal box Qt delivers the close itself.
    if (!QGuiApplication::modalWindow() || !window_.windowHandle() ||
        request->window != window_.windowHandle()->winId())
        return false;
    // A close asked for by the program passes the modal block.
    QMetaObject::invokeMethod(
        &window_, [this] { window_.close(); }, Qt::QueuedConnection);
    // Qt must not handle the request as well; the queued close runs later, from the event loop.
    return true;
}

}  // namespace pravolix
