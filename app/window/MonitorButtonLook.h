#pragma once

#include <QString>

#include "MonitorState.h"

class QPushButton;

namespace pravolix {

// The Connect / Monitor / Stop Monitor button as each state shows it: its
// caption with the access key (Alt+C to connect, Alt+M both to monitor and
// to stop, so one key toggles the most used button) and the tooltip that
// names the key. The access keys of the large buttons (Alt+C, Alt+O, Alt+A)
// stay apart from Alt+M.
void showMonitorButton(QPushButton* button, MonitorState state);

// A button's caption as it stands on the screen: without its access-key mark.
QString shownCaption(const QPushButton* button);

}  // namespace pravolix
