/*
 * Fills a form from the stored plant network settings, tries them against the broker on request
 * and stores them on OK. Saving and testing both read the controls through values(), so a test
 * covers what is typed, not what was last saved. The password stays outside those settings and
 * goes through the password store. A test runs as a future that a timer polls, which keeps the
 * dialog's event loop turning meanwhile.
 */
#include "PlantNetworkDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <exception>

#include "MessageBoxes.h"
#include "PublishingValues.h"

namespace pravolix {

namespace {

// In MailTls order. MQTT has no upgrade of a plain link, so the first three
// all encrypt, against the system's trusted certificates.
const char* const kTlsLabels[] = {"TLS", "TLS required", "TLS on its own port", "Off"};

QString toQt(const std::string& text) { return QString::fromStdString(text); }
std::string fromQt(const QString& text) { return text.toStdString(); }

// The parent owns the edit, so no caller deletes it.
QLineEdit* lineEdit(QWidget* parent, const char* name, const std::string& text) {
    auto* edit = new QLineEdit(toQt(text), parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

PlantNetworkDialog::PlantNetworkDialog(const SettingsStore& store, mail::PasswordStore& passwords,
                                       const std::string& serial, QWidget* parent)
    : QDialog(parent), store_(store), passwords_(passwords), serial_(serial) {
    setWindowTitle(QStringLiteral("Plant network"));
    const PlantNetworkSettings network = store_.loadPlantNetwork();
    // The choice the port was last matched to; followTlsChoice needs it because the signal brings
    // only the new index.
    shownTls_ = network.MQTls;
    // Begun on opening so that a test can fall back on the stored password; testConnection itself
    // does not wait for the read.
    passwords_.startLoading();

    cbUseMQ_ = new QCheckBox(QStringLiteral("&Publish readings to the plant's MQTT broker"), this);
    cbUseMQ_->setObjectName(QStringLiteral("cbUseMQ"));
    cbUseMQ_->setChecked(network.UseMQ);
    edMQHost_ = lineEdit(this, "edMQHost", network.MQHost);
    edMQPort_ = new QSpinBox(this);
    edMQPort_->setObjectName(QStringLiteral("edMQPort"));
    // This range also keeps the cast to 16 bits in values() lossless.
    edMQPort_->setRange(1, 65535);
    edMQPort_->setValue(network.MQPort);
    cbMQTls_ = new QComboBox(this);
    cbMQTls_->setObjectName(QStringLiteral("cbMQTls"));
    for (const char* label : kTlsLabels) cbMQTls_->addItem(QLatin1String(label));
    // The index is the enum's number, and values() casts it back, so the labels and MailTls must
    // keep the same order.
    cbMQTls_->setCurrentIndex(static_cast<int>(network.MQTls));
    // Connected only once the stored choice is in place: adding the first label already selects
    // index 0, which would otherwise count as a choice and could move the port.
    connect(cbMQTls_, &QComboBox::currentIndexChanged, this, &PlantNetworkDialog::followTlsChoice);
    edMQUser_ = lineEdit(this, "edMQUser", network.MQUser);
    // Left empty on purpose: accept() and testConnection() both take an empty field to mean the
    // stored password.
    edMQPassword_ = lineEdit(this, "edMQPassword", {});
    edMQPassword_->setEchoMode(QLineEdit::Password);
    edMQPassword_->setPlaceholderText(QStringLiteral("unchanged"));
    edMQStation_ = lineEdit(this, "edMQStation", network.MQStation);
    edMQStation_->setPlaceholderText(
        toQt(serial_.empty() ? "the monitor's serial number" : serial_));
    edMQPrefix_ = lineEdit(this, "edMQPrefix", network.MQPrefix);

    btnTestConnection_ = new QPushButton(QStringLiteral("&Test connection"), this);
    btnTestConnection_->setObjectName(QStringLiteral("btnTestConnection"));
    // Buttons in a QDialog are auto-default, so without this Enter in a field could start a test
    // instead of confirming the dialog.
    btnTestConnection_->setAutoDefault(false);
    connect(btnTestConnection_, &QPushButton::clicked, this, &PlantNetworkDialog::testConnection);
    lbTestAnswer_ = new QLabel(this);
    lbTestAnswer_->setObjectName(QStringLiteral("lbTestAnswer"));
    lbTestAnswer_->setWordWrap(true);
    probePoll_.setInterval(50);
    connect(&probePoll_, &QTimer::timeout, this, &PlantNetworkDialog::takeTestAnswer);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PlantNetworkDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PlantNetworkDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(cbUseMQ_);
    form->addRow(QStringLiteral("&Broker:"), edMQHost_);
    form->addRow(QStringLiteral("P&ort:"), edMQPort_);
    form->addRow(QStringLiteral("T&LS:"), cbMQTls_);
    form->addRow(QStringLiteral("&User name:"), edMQUser_);
    form->addRow(QStringLiteral("Pass&word:"), edMQPassword_);
    form->addRow(QStringLiteral("&Station:"), edMQStation_);
    form->addRow(QStringLiteral("Topic pr&efix:"), edMQPrefix_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(btnTestConnection_);
    layout->addWidget(lbTestAnswer_);
    layout->addWidget(buttons);
}

// Only the host is trimmed; user, station and prefix are passed on exactly as typed.
PlantNetworkSettings PlantNetworkDialog::values() const {
    PlantNetworkSettings network;
    network.UseMQ = cbUseMQ_->isChecked();
    network.MQHost = fromQt(edMQHost_->text().trimmed());
    network.MQPort = static_cast<std::uint16_t>(edMQPort_->value());
    network.MQTls = static_cast<MailTls>(cbMQTls_->currentIndex());
    network.MQUser = fromQt(edMQUser_->text());
    network.MQStation = fromQt(edMQStation_->text());
    network.MQPrefix = fromQt(edMQPrefix_->text());
    return network;
}

void PlantNetworkDialog::followTlsChoice(int index) {
    const auto tls = static_cast<MailTls>(index);
    // A port the user chose stays; the default follows the choice.
    if (edMQPort_->value() == PlantNetworkSettings::defaultPort(shownTls_))
        edMQPort_->setValue(PlantNetworkSettings::defaultPort(tls));
    // Updated even when the port stayed, so the next change is compared with the default of the
    // choice now showing.
    shownTls_ = tls;
}

void PlantNetworkDialog::accept() {
    // The dialog runs its own event loop, which no error may cross; a failed
    // save is shown here and the dialog stays open with what was typed.
    try {
        // Comes before the password: if this throws, the early return leaves the stored password
        // untouched as well.
        store_.storePlantNetwork(values());
    } catch (const std::exception& error) {
        makeErrorBox(QString::fromUtf8(error.what()), this)->exec();
        return;
    }
    if (!edMQPassword_->text().isEmpty()) passwords_.save(edMQPassword_->text().toStdString());
    QDialog::accept();
}

void PlantNetworkDialog::testConnection() {
    const PlantNetworkSettings network = values();
    const std::string typed = edMQPassword_->text().toStdString();
    // A newly typed password wins, though it is not saved yet; otherwise the test uses what the
    // store holds at this moment.
    mqtt::BrokerOptions options = brokerOptions(
        network, typed.empty() ? passwords_.password() : typed, stationName(network, serial_));
    options.caFile = caFile_;
    // A client id of its own, so the test does not push the running link off.
    options.clientId += "-test";
    // Stays disabled until takeTestAnswer has an answer or gives up, so two tests never poll at
    // once through the one probe_.
    btnTestConnection_->setEnabled(false);
    lbTestAnswer_->setText(QStringLiteral("Testing…"));
    probeStarted_.start();
    // The probe's limit is 500 ms shorter than the dialog's own, which leaves it time to report
    // its reason before takeTestAnswer gives up.
    probe_ = mqtt::probeBroker(std::move(options), std::chrono::milliseconds(kTestAnswerMs - 500));
    probePoll_.start();
}

void PlantNetworkDialog::takeTestAnswer() {
    // A zero wait only asks whether the answer is there, so the dialog's thread is not held up.
    const bool ready = probe_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    // Neither answered nor out of time: the next tick looks again. An answer that is ready counts
    // even if the limit has passed by then.
    if (!ready && probeStarted_.elapsed() < kTestAnswerMs) return;
    probePoll_.stop();
    btnTestConnection_->setEnabled(true);
    // With the poll stopped, an answer that arrives later is not shown; the next test puts a new
    // future in its place.
    if (!ready) {
        lbTestAnswer_->setText(
            QStringLiteral("No connection: the broker did not answer within 5 s"));
        return;
    }
    // A std::future gives its result once; the poll was stopped above, so no later tick asks for
    // it again.
    const mqtt::ProbeOutcome outcome = probe_.get();
    lbTestAnswer_->setText(outcome.connected
                               ? QStringLiteral("Connected to the broker")
                               : QStringLiteral("No connection: ") + toQt(outcome.reason));
}

}  // namespace pravolix
