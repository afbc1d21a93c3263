/*
 * Decides whether a stored window position can still be used on the present screens.
 */
#include "WindowPlacement.h"

namespace pravolix {

QPoint windowPlacement(QPoint stored, QSize windowSize, const std::vector<QRect>& screens) {
    if (screens.empty()) return stored;
    // Rounded up: a height of 1 gives 1, not an empty rectangle.
    const QRect upperHalf(stored, QSize(windowSize.width(), (windowSize.height() + 1) / 2));
    for (const QRect& screen : screens)
        if (screen.intersects(upperHalf)) return stored;
    return kDefaultWindowPosition;
}

}  // namespace pravolix
