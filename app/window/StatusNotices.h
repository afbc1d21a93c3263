#pragma once

#include <QLabel>
#include <QString>
#include <vector>

class QStatusBar;

namespace pravolix {

// The status bar's second panel, right of the connection texts: what the user
// should read without hovering. The newest notice is shown; when it is taken
// back, the one before it that still holds comes back. The connection text
// and the bar's other permanent panels (the broker's state) keep their full
// width. A notice too long for the rest shows its shorter wording, when it
// has one that fits, or else is cut in the middle; its tooltip and its
// accessible name, which a screen reader reads, are always the whole text.
class StatusNotices : public QLabel {
public:
    enum class Kind { WarningLevel, LogFile, SessionBus, PumpDown };

    explicit StatusNotices(QStatusBar* bar);

    // Replaces any earlier notice of this kind and shows it; `brief`, when
    // given, says the same in fewer words for a bar too narrow for `text`.
    void post(Kind kind, const QString& text, const QString& brief = {});
    void withdraw(Kind kind);
    // The shown notice, whole; empty when there is none.
    QString shown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refit();
    int othersWidth() const;

    QStatusBar* bar_;
    struct Notice {
        Kind kind;
        QString text;
        QString brief;
    };
    std::vector<Notice> notices_;  // oldest first
};

}  // namespace pravolix
