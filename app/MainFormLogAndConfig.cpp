// The data log buttons and the configuration page's Save all.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

#include "AppConstants.h"
#include "IntegerText.h"
#include "MainForm.h"

namespace pravolix {
namespace {

// Keeps the low 16 bits, so larger or negative numbers wrap: 65537 becomes 1 and -1 becomes 65535.
std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value); }

// Latin-1 matches how FormShow puts these texts back into the fields.
std::string fieldText(const QLineEdit* field) { return field->text().toLatin1().toStdString(); }

// Integer fields keep what was typed in the error text, whatever its letters.
std::int32_t fieldInteger(const QLineEdit* field) {
    return strictIntegerText(field->text().toUtf8().toStdString());
}

}  // namespace

LogFormat TMainForm::logFormat() const {
    // Built anew for each header and record from the current settings.
    return {Settings.UseTimeStamp, Settings.Separator, env_.timeSeparator};
}

void TMainForm::sb5Click() {
    guarded([&] {
        LogFileName = LogFormat::fileName(env_.now());
        // With no folder given the bare name is used, which lands in the current directory.
        const std::string folder = env_.logDirectory.empty() ? "" : env_.logDirectory + "/";
        log_.create(folder + LogFileName);
        // The buttons change only once the file exists. If the header then fails to write, the log
        // is still open and sb6 can close it.
        c_.sb5->setEnabled(false);
        c_.sb6->setEnabled(true);
        log_.write(logFormat().header(AppVersion, DeviceSerial));
    });
}

void TMainForm::sb6Click() {
    guarded([&] {
        // Switched before the close, so an error from it still leaves sb5 ready to start a new
        // log.
        c_.sb6->setEnabled(false);
        c_.sb5->setEnabled(true);
        log_.close();
    });
}

void TMainForm::btnSaveAllClick() {
    guarded([&] {
        // Fields are converted and stored one after another, so an error in the warning level
        // comes after the delay is already stored and before the e-mail fields are reached.
        Settings.Delay = low16(fieldInteger(c_.edDelay));
        Settings.UseEM = c_.cb1->isChecked();
        store_.writeDelay(Settings.Delay);
        Settings.WLevel = low16(fieldInteger(c_.edWLevel));
        store_.writeWLevel(Settings.WLevel);
        store_.writeUseEM(Settings.UseEM);
        Settings.EMName = fieldText(c_.edEMName);
        store_.writeEMName(Settings.EMName);
        Settings.EMAdd = fieldText(c_.edEMAddress);
        store_.writeEMAdd(Settings.EMAdd);
    });
}

}  // namespace pravolix
