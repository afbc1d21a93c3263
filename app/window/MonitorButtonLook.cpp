#include "MonitorButtonLook.h"

#include <QKeySequence>
#include <QPushButton>

#include "MainFormControls.h"

namespace pravolix {

void showMonitorButton(QPushButton* button, MonitorState state) {
    struct Look {
        const char* caption;
        const char* what;
    };
    const Look look = [state]() -> Look {
        switch (state) {
            case MonitorState::NotConnected:
                return {"&Connect", "Connect the monitor chosen in the list"};
            case MonitorState::Connected:
                return {"&Monitor", "Start asking the monitor for readings"};
            case MonitorState::Monitoring:
                break;
        }
        return {"Stop &Monitor", "Stop asking the monitor for readings"};
    }();
    const QString caption = QString::fromLatin1(look.caption);
    button->setText(caption);
    button->setToolTip(
        withShortcut(QString::fromLatin1(look.what), QKeySequence::mnemonic(caption)));
}

QString shownCaption(const QPushButton* button) {
    QString caption = button->text();
    // "&&" stands for one shown "&"; any other "&" marks the access key.
    for (qsizetype at = caption.indexOf(QLatin1Char('&')); at >= 0;
         at = caption.indexOf(QLatin1Char('&'), at + 1))
        caption.remove(at, 1);
    return caption;
}

}  // namespace pravolix
