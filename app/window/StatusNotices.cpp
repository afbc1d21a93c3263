#include "StatusNotices.h"

#include <QEvent>
#include <QStatusBar>
#include <algorithm>

namespace pravolix {
namespace {

// Room the status bar keeps left and right of its own text.
constexpr int kMessageMargin = 12;
// Widths come rounded; a little slack keeps a fitting text whole, clear of
// the window's edge.
constexpr int kSlack = 5;
// Room the status bar's layout keeps between two permanent panels.
constexpr int kPanelSpacing = 6;

}  // namespace

StatusNotices::StatusNotices(QStatusBar* bar) : QLabel(bar), bar_(bar) {
    setObjectName(QStringLiteral("sbNotice"));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->addPermanentWidget(this);
    connect(bar, &QStatusBar::messageChanged, this, [this] { refit(); });
    // Another panel that appears or changes its text asks the bar for a new
    // layout; the notice then gives up the room that panel needs.
    bar->installEventFilter(this);
    refit();
}

void StatusNotices::post(Kind kind, const QString& text) {
    std::erase_if(notices_, [kind](const auto& notice) { return notice.first == kind; });
    notices_.emplace_back(kind, text);
    refit();
}

void StatusNotices::withdraw(Kind kind) {
    std::erase_if(notices_, [kind](const auto& notice) { return notice.first == kind; });
    refit();
}

QString StatusNotices::shown() const {
    return notices_.empty() ? QString() : notices_.back().second;
}

bool StatusNotices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::LayoutRequest) refit();
    return QLabel::eventFilter(watched, event);
}

int StatusNotices::othersWidth() const {
    int width = 0;
    for (const QWidget* other : bar_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->isVisibleTo(bar_))
            width += other->sizeHint().width() + kPanelSpacing;
    return width;
}

void StatusNotices::refit() {
    const QString whole = shown();
    const QFontMetrics metrics = fontMetrics();
    const int room = std::max(0, bar_->width() - metrics.horizontalAdvance(bar_->currentMessage()) -
                                     kMessageMargin - othersWidth());
    const int needed = metrics.horizontalAdvance(whole) + kSlack;
    setFixedWidth(std::min(needed, room));
    setText(needed <= room
                ? whole
                : metrics.elidedText(whole, Qt::ElideMiddle, std::max(room - kSlack, 0)));
    setToolTip(whole);
    setVisible(!whole.isEmpty());
}

}  // namespace pravolix
