#include "PythonSmtpServer.h"

#include <QFile>
#include <stdexcept>

namespace pravolix::mail::test {

namespace {

constexpr int kStartGuardMs = 20000;

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TestCertificate::TestCertificate() : certPath(dir.file("cert.pem")), keyPath(dir.file("key.pem")) {
    QProcess openssl;
    openssl.start(
        "openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", q(keyPath), "-out", q(certPath)});
    if (!openssl.waitForFinished(kStartGuardMs) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl failed: " + openssl.readAllStandardError().toStdString());
    const auto certificates = QSslCertificate::fromPath(q(certPath));
    if (certificates.size() != 1) throw std::runtime_error("no certificate in " + certPath);
    certificate = certificates.first();
}

PythonSmtpServer::PythonSmtpServer(const std::string& user, const std::string& password, Tls tls,
                                   const TestCertificate* certificate) {
    QStringList arguments{PRAVOLIX_TEST_SMTP_SCRIPT, q(dir_.file("log")), q(user), q(password)};
    if (tls != Tls::None) {
        arguments << (tls == Tls::StartTls ? "--starttls" : "--implicit")
                  << q(certificate->certPath) << q(certificate->keyPath);
    }
    process_.start("/usr/bin/python3", arguments);
    while (port_ == 0 && process_.waitForReadyRead(kStartGuardMs)) {
        if (!process_.canReadLine()) continue;
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = static_cast<std::uint16_t>(line.mid(5).toUInt());
    }
    if (port_ == 0)
        throw std::runtime_error("aiosmtpd did not start: " +
                                 process_.readAllStandardError().toStdString());
}

PythonSmtpServer::~PythonSmtpServer() {
    process_.kill();
    process_.waitForFinished(kStartGuardMs);
}

std::string PythonSmtpServer::log() const {
    QFile file(q(dir_.path() + "/log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace pravolix::mail::test
