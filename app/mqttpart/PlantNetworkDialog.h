#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <future>
#include <string>

#include "ConnectionProbe.h"
#include "PasswordStore.h"
#include "Settings.h"
#include "SettingsStore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pravolix {

// Edits the plant network settings: whether readings are published, the
// broker and the station's name on it. As in the mail server dialog, the
// password field opens empty and only a newly typed password replaces the
// stored one. "Test connection" answers within 5 s without holding the window.
class PlantNetworkDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTestAnswerMs = 5000;

    PlantNetworkDialog(const SettingsStore& store, mail::PasswordStore& passwords,
                       const std::string& serial, QWidget* parent = nullptr);

    // The values as they stand in the controls.
    PlantNetworkSettings values() const;
    void setCaFile(std::string caFile) { caFile_ = std::move(caFile); }

    void accept() override;

private:
    void testConnection();
    void takeTestAnswer();
    void followTlsChoice(int index);

    const SettingsStore& store_;
    mail::PasswordStore& passwords_;
    std::string serial_;
    std::string caFile_;
    MailTls shownTls_;

    QCheckBox* cbUseMQ_;
    QLineEdit* edMQHost_;
    QSpinBox* edMQPort_;
    QComboBox* cbMQTls_;
    QLineEdit* edMQUser_;
    QLineEdit* edMQPassword_;
    QLineEdit* edMQStation_;
    QLineEdit* edMQPrefix_;
    QPushButton* btnTestConnection_;
    QLabel* lbTestAnswer_;

    std::future<mqtt::ProbeOutcome> probe_;
    QTimer probePoll_;
    QElapsedTimer probeStarted_;
};

}  // namespace pravolix
