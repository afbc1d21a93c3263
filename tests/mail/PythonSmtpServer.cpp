/*
 * Starts the helper processes of the mail tests: openssl, which writes a certificate and key into
 * a temporary directory, and a Python script that serves SMTP. The server's constructor blocks
 * until the script has printed its port, so an object that exists has a port to connect to.
 */
#include "PythonSmtpServer.h"

#include <QFile>
#include <stdexcept>

namespace pravolix::mail::test {

namespace {

constexpr std::chrono::milliseconds kStartGuard{20000};

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// dir is declared before both paths, so it already exists when they are built from it.
TestCertificate::TestCertificate() : certPath(dir.file("cert.pem")), keyPath(dir.file("key.pem")) {
    const auto openssl = pravolix::test::ChildProcess::run(
        "openssl",
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", keyPath, "-out", certPath},
        kStartGuard);
    if (!openssl.ended || openssl.exitCode != 0)
        throw std::runtime_error("openssl failed (its errors are above)");
    const auto certificates = QSslCertificate::fromPath(q(certPath));
    // fromPath gives an empty list for a file it cannot read, so the count is the check.
    if (certificates.size() != 1) throw std::runtime_error("no certificate in " + certPath);
    certificate = certificates.first();
}

PythonSmtpServer::PythonSmtpServer(const std::string& user, const std::string& password, Tls tls,
                                   const TestCertificate* certificate) {
    std::vector<std::string> arguments{PRAVOLIX_TEST_SMTP_SCRIPT, dir_.file("log"), user, password};
    if (tls != Tls::None) {
        // StartTls and Implicit need a certificate from the caller; the default nullptr suits
        // Tls::None alone.
        arguments.insert(arguments.end(), {tls == Tls::StartTls ? "--starttls" : "--implicit",
                                           certificate->certPath, certificate->keyPath});
    }
    process_ = std::make_unique<pravolix::test::ChildProcess>("/usr/bin/python3", arguments,
                                                              pravolix::test::outputRead());
    // Other output is skipped: "PORT 40123" gives 40123, while a read without a line leaves port_
    // at 0 and throws below.
    while (port_ == 0) {
        const auto line = process_->readLine(kStartGuard);
        if (!line) break;
        if (line->rfind("PORT ", 0) == 0)
            port_ = static_cast<std::uint16_t>(std::stoul(line->substr(5)));
    }
    if (port_ == 0) throw std::runtime_error("aiosmtpd did not start (its errors are above)");
}

PythonSmtpServer::~PythonSmtpServer() { process_->kill(); }

std::string PythonSmtpServer::log() const {
    QFile file(q(dir_.path() + "/log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

}  // namespace pravolix::mail::test
