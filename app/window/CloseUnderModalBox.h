#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>

class QWidget;

namespace pravolix {

// While a modal box stands Qt drops the window manager's request to close the
// window it blocks, so the close button did nothing under an error box. This
// lets that one request through to `window`, whose close sequence then closes
// the boxes. Other clicks stay blocked. X11 only; elsewhere it does nothing.
class CloseUnderModalBox : public QAbstractNativeEventFilter {
public:
    explicit CloseUnderModalBox(QWidget& window);
    ~CloseUnderModalBox() override;
    CloseUnderModalBox(const CloseUnderModalBox&) = delete;
    CloseUnderModalBox& operator=(const CloseUnderModalBox&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::uint32_t protocolsAtom_ = 0;
    std::uint32_t deleteWindowAtom_ = 0;
};

}  // namespace pravolix
