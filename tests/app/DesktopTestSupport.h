#pragma once

#include <xcb/xcb.h>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "WarningSender.h"

namespace pravolix::test {

// A mail server that refuses the recipient until told otherwise. Sends come
// on the monitoring thread while the test looks on from the window's.
class RefusingSender : public WarningSender {
public:
    void SendEmail(const WarningRecipient&, const std::string&, Finished finished) override {
        ++attempts;
        if (refusing) throw std::runtime_error("550 5.1.1 Recipient address rejected");
        ++accepted;
        finished(std::nullopt);
    }
    std::atomic<int> attempts = 0;
    std::atomic<bool> refusing = true;
    std::atomic<int> accepted = 0;
};

// The message boxes on the screen now.
inline std::vector<QMessageBox*> openBoxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

// Asks the window manager to close `window`, as its close button does: the
// manager then sends the window its WM_DELETE_WINDOW.
inline void closeThroughWindowManager(const QWidget& window) {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const char* name = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = static_cast<xcb_window_t>(window.windowHandle()->winId());
    request.type = atom ? atom->atom : XCB_NONE;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = 2;  // from the user, as a pager or the title bar
    std::free(atom);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(x);
    xcb_disconnect(x);
}

}  // namespace pravolix::test
