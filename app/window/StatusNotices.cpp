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

void StatusNotices::post(Kind kind, const QString& text, const QString& brief) {
    std::erase_if(notices_, [kind](const Notice& notice) { return notice.kind == kind; });
    notices_.push_back({kind, text, brief});
    refit();
}

void StatusNotices::withdraw(Kind kind) {
    std::erase_if(notices_, [kind](const Notice& notice) { return notice.kind == kind; });
    refit();
}

QString StatusNotices::shown() const { return notices_.empty() ? QString() : notices_.back().text; }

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
    const QString brief = notices_.empty() ? QString() : notices_.back().brief;
    const QFontMetrics metrics = fontMetrics();
    const int room = std::max(0, bar_->width() - metrics.horizontalAdvance(bar_->currentMessage()) -
                                     kMessageMargin - othersWidth());
    const auto needed = [&](const QString& text) {
        return metrics.horizontalAdvance(text) + kSlack;
    };
    QString fitting = whole;
    if (needed(whole) > room && !brief.isEmpty()) fitting = brief;
    setFixedWidth(std::min(needed(fitting), room));
    setText(needed(fitting) <= room
                ? fitting
                : metrics.elidedText(fitting, Qt::ElideMiddle, std::max(room - kSlack, 0)));
    setToolTip(whole);
    // A screen reader would otherwise read the label's text, cut or brief.
    setAccessibleName(whole);
    setVisible(!whole.isEmpty());
}

}  // namespace pravolix
