#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace pravolix {

inline constexpr QPoint kDefaultWindowPosition{50, 50};

// Where the window's outer top-left goes: the stored position while some
// screen shows part of the window's upper half (where its title bar is),
// else the default, so a window left on an unplugged screen can be grabbed.
QPoint windowPlacement(QPoint stored, QSize windowSize, const std::vector<QRect>& screens);

}  // namespace pravolix
