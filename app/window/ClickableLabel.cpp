#include "ClickableLabel.h"

#include <QMouseEvent>

namespace pravolix {

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        onClick_)
        onClick_();
}

}  // namespace pravolix
