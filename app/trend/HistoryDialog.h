#pragma once

#include <QDate>
#include <QDialog>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "HistoryChoice.h"
#include "HistorySource.h"
#include "HomePost.h"
#include "ThreadEnd.h"

class QComboBox;
class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pravolix {

// Makes the source of the days a folder holds.
using HistorySourceOf = std::function<std::shared_ptr<const HistorySource>(const QString& folder)>;
std::shared_ptr<const HistorySource> folderHistory(const QString& folder);

// "Open station history": a log folder, one of the monitors whose daily
// logs it holds, and a span of days. Given a station service's source (the
// window is attached to one), it offers that first and the folder beside it.
// The folder is listed on a worker, so
// a large or hung one never stops the window; what a choice means is
// `HistoryChoice`'s, this only shows it.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(QWidget* parent, const QString& folder, const QString& preferredSerial,
                  const QDate& today, HistorySourceOf sourceOf = folderHistory,
                  std::shared_ptr<const HistorySource> service = nullptr);
    ~HistoryDialog() override;

    // What was chosen; none while the choice is not whole.
    std::optional<HistoryRequest> request() const;
    // The folder is being listed.
    bool listing() const { return listing_; }

private:
    void listFolder();
    void showSerials(const std::vector<SerialDays>& serials);
    SpanChoice spanChoice() const;
    void check();
    void browse();
    DaysPlace place() const;

    HistorySourceOf sourceOf_;
    std::shared_ptr<const HistorySource> service_;
    QString preferredSerial_;
    QDate today_;
    std::shared_ptr<const HistorySource> source_;
    HomePost reports_;
    std::vector<WorkerThread> listers_;
    std::uint64_t listed_ = 0;
    bool listing_ = false;
    QTimer relist_;

    QRadioButton* rbService_ = nullptr;
    QLineEdit* leFolder_;
    QPushButton* btnBrowse_;
    QComboBox* cbSerial_;
    QLabel* lbFolder_;
    QRadioButton* rbToday_;
    QRadioButton* rbWeek_;
    QRadioButton* rbMonth_;
    QRadioButton* rbDates_;
    QDateEdit* deFrom_;
    QDateEdit* deTo_;
    QLabel* lbProblem_;
    QDialogButtonBox* buttons_;
};

}  // namespace pravolix
