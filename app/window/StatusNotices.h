#pragma once

#include <QLabel>
#include <QString>
#include <utility>
#include <vector>

class QStatusBar;

namespace pravolix {

// The status bar's second panel, right of the connection texts: what the user
// should read without hovering. The newest notice is shown; when it is taken
// back, the one before it that still holds comes back. The connection text
// and the bar's other permanent panels (the broker's state) keep their full
// width; a notice too long for the rest is cut in the middle, whole in its
// tooltip.
class StatusNotices : public QLabel {
public:
    enum class Kind { WarningLevel, LogFile };

    explicit StatusNotices(QStatusBar* bar);

    // Replaces any earlier notice of this kind and shows it.
    void post(Kind kind, const QString& text);
    void withdraw(Kind kind);
    // The shown notice, whole; empty when there is none.
    QString shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit();
    int othersWidth() const;

    QStatusBar* bar_;
    std::vector<std::pair<Kind, QString>> notices_;  // oldest first
};

}  // namespace pravolix
