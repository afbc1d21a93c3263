// The data log buttons and the configuration page's Save all.
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QToolButton>

#include "AppConstants.h"
#include "IntegerText.h"
#include "MainForm.h"
#include "StatusNotices.h"
#include "VacuumRule.h"

namespace pravolix {
namespace {

std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

std::string fieldText(const QLineEdit* field) { return field->text().toLatin1().toStdString(); }

// Integer fields keep what was typed in the error text, whatever its letters.
std::int32_t fieldInteger(const QLineEdit* field) {
    return strictIntegerText(field->text().toUtf8().toStdString());
}

}  // namespace

void TMainForm::sb5Click() {
    guarded([&] { control_->startLog(); });
}

void TMainForm::sb6Click() {
    guarded([&] { control_->stopLog(); });
}

void TMainForm::paintLog(bool logging) {
    c_.sb5->setEnabled(!logging);
    c_.sb6->setEnabled(logging);
    QString hint = withShortcut(QString::fromLatin1(kCollectHint), c_.sb5->shortcut());
    if (!logging) {
        c_.sb5->setToolTip(hint);
        c_.sbNotice->withdraw(StatusNotices::Kind::LogFile);
        return;
    }
    // The open log's full path, in the hint and beside the status bar's own text.
    const QString writing =
        QStringLiteral("Writing ") + QFileInfo(control_->logFilePath()).absoluteFilePath();
    c_.sb5->setToolTip(hint + QStringLiteral("\n") + writing);
    c_.sbNotice->post(StatusNotices::Kind::LogFile, writing);
}

void TMainForm::paintWarningLevel() {
    const std::uint16_t level = settings_.WLevel;
    if (!VacuumRule::levelAboveAnyReading(level)) {
        c_.sbNotice->withdraw(StatusNotices::Kind::WarningLevel);
        return;
    }
    c_.sbNotice->post(StatusNotices::Kind::WarningLevel,
                      QStringLiteral("Warning level %1 mm Hg is above any reading: no warning "
                                     "will be given")
                          .arg(level),
                      QStringLiteral("No warning: level %1 mm Hg is above any reading").arg(level));
}

void TMainForm::btnSaveAllClick() {
    guarded([&] {
        pravolix::Settings& settings = settings_;
        settings.Delay = low16(fieldInteger(c_.edDelay));
        settings.UseEM = c_.cb1->isChecked();
        store_.writeDelay(settings.Delay);
        settings.WLevel = low16(fieldInteger(c_.edWLevel));
        paintWarningLevel();
        store_.writeWLevel(settings.WLevel);
        trend_->warningLevelChanged();
        store_.writeUseEM(settings.UseEM);
        settings.EMName = fieldText(c_.edEMName);
        store_.writeEMName(settings.EMName);
        settings.EMAdd = fieldText(c_.edEMAddress);
        store_.writeEMAdd(settings.EMAdd);
    });
    // What was taken before a step raised counts too.
    control_->settingsSaved(settings_);
}

}  // namespace pravolix
