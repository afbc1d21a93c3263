#pragma once

#include <QDateTime>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ErrorGuard.h"
#include "MessageBoxes.h"
#include "JudgedRuns.h"
#include "ReadingHistory.h"
#include "RunCutter.h"
#include "SettingsStore.h"
#include "TakenReading.h"
#include "TrendPart.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace pravolix {

class LogLoader;
struct OpenedLog;
class RunsView;
class TrendChart;

// Where Open log… and Save picture… ask for a file, starting in `folder` or
// at `suggested`; an empty path means the user cancelled. Tests give their own.
struct TrendFileDialogs {
    std::function<QString(QWidget* parent, const QString& folder)> chooseLog;
    std::function<QString(QWidget* parent, const QString& suggested)> choosePicture;
};
TrendFileDialogs standardTrendFileDialogs();

// The Trend window: every reading of this run as it arrives, or a data log
// opened from disk. It keeps the run's readings while closed; its chart is
// built when it is first shown. `live` holds the run's readings so far.
class TrendWindow : public QWidget, public TrendPart {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    TrendWindow(
        const SettingsStore& store, std::shared_ptr<MessageBoxes> boxes,
        TrendFileDialogs dialogs = standardTrendFileDialogs(),
        ReadingHistory live = ReadingHistory(),
        Clock now = [] { return QDateTime::currentDateTime(); });
    ~TrendWindow() override;

    QWidget* widget() override { return this; }
    void setWarningLevel(std::uint16_t level) override;
    void setLogFolder(const QString& folder) override { logFolder_ = folder; }
    void setDeviceSerial(const QString& serial) override { deviceSerial_ = serial; }
    void setStationService(const QString& socketPath,
                           const std::vector<std::string>& serials) override {
        serviceSocket_ = socketPath;
        serviceSerials_ = serials;
    }
    // Shows the window, the first time beside `mainWindow` unless it has a
    // place of its own in the settings file.
    void showBeside(const QWidget* mainWindow) override;

    // The handlers of the window's controls.
    void btnOpenLogClick();
    // "Open history…": a station's days through HistoryDialog.
    void btnOpenHistoryClick();
    void btnSavePictureClick();
    void btnLiveClick();
    void btnCancelLoadClick();
    void cbLogAxisClick();
    void btnWholeHistoryClick();
    // The Runs view (true) or the time view.
    void showRunsView(bool runs);
    // Shows run `run` of the shown runs alone in the time view.
    void showRunAlone(std::size_t run);
    // Keeps the run (an index into the shown runs) as the shown serial's
    // reference in the settings, or clears it; the Runs view is judged again.
    void markReference(std::optional<std::size_t> run);
    // A log is being opened: its progress and Cancel stand in the window.
    bool loadingLog() const;

    // Draws what is shown now; the live view also redraws on its own.
    void redraw();
    const ReadingHistory& liveHistory() const override { return live_; }
    const ReadingHistory& shownHistory() const { return *shown_; }
    TrendChart* chart() const { return chart_; }
    RunsView* runsView() const { return runsView_; }
    bool runsViewShown() const;
    // The runs of what is shown now: a log's as cut when it was read, the
    // live run's as they ended.
    JudgedRuns shownRuns() const;

    void addReading(const TakenReading& reading, bool gapBefore) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void placeBeside(const QWidget* mainWindow);
    void showLoading(bool loading);
    void showLog(const std::shared_ptr<OpenedLog>& loaded);
    void drawRuns();
    // Feeds the live readings from `first` on to the live cutter.
    void cutLive(std::size_t first);
    void restartLiveCutter();
    void showProgress(qint64 bytesRead, qint64 size);
    void savePicture(QString path);

    const SettingsStore& store_;
    // Immediate: the Trend window's boxes come at once.
    ErrorGuard guard_;
    TrendFileDialogs dialogs_;
    // Stamps the suggested picture file name.
    Clock now_;
    std::uint16_t warningLevel_ = 100;
    ReadingHistory live_;
    ReadingHistory log_;
    const ReadingHistory* shown_ = &live_;
    QString shownName_;
    // The name of the log being opened; shown once it is read.
    QString loadingName_;
    LogLoader* loader_;
    QString shownSerial_;
    // A last line of the shown log that a power cut left half written.
    int shownCutLine_ = 0;
    // What the days of a shown history gave, in words (`dayNoteTexts`).
    QStringList shownNotes_;
    QString logFolder_;
    QString deviceSerial_;
    // Empty while the window is not attached to a station service.
    QString serviceSocket_;
    std::vector<std::string> serviceSerials_;
    // The live run's pump-downs, cut as its readings come (a step each);
    // a log's are cut on the worker that reads it.
    RunCutter liveCutter_{warningLevel_};
    std::vector<Run> liveRuns_;
    JudgedRuns logRuns_;
    QTimer liveRedraw_;
    bool settingsLoaded_ = false;

    QTabWidget* tabs_ = nullptr;
    TrendChart* chart_ = nullptr;
    RunsView* runsView_ = nullptr;
    QPushButton* btnWholeHistory_ = nullptr;
    QCheckBox* cbLogAxis_ = nullptr;
    QPushButton* btnOpenLog_ = nullptr;
    QPushButton* btnOpenHistory_ = nullptr;
    QPushButton* btnSavePicture_ = nullptr;
    QPushButton* btnLive_ = nullptr;
    QPushButton* btnCancelLoad_ = nullptr;
    QProgressBar* pbLoading_ = nullptr;
    QLabel* lbSource_ = nullptr;
    QLabel* lbNotes_ = nullptr;
};

}  // namespace pravolix
