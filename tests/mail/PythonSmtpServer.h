#pragma once

#include <QSslCertificate>
#include <cstdint>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace pravolix::mail::test {

// A self-signed certificate for 127.0.0.1, made with the openssl CLI.
struct TestCertificate {
    TestCertificate();
    pravolix::test::TempDir dir;
    std::string certPath;
    std::string keyPath;
    QSslCertificate certificate;
};

// aiosmtpd (smtp_server.py) under /usr/bin/python3 on 127.0.0.1, accepting
// AUTH LOGIN for one user and password and logging what it was sent.
class PythonSmtpServer {
public:
    enum class Tls { None, StartTls, Implicit };

    PythonSmtpServer(const std::string& user, const std::string& password, Tls tls = Tls::None,
                     const TestCertificate* certificate = nullptr);
    ~PythonSmtpServer();

    std::uint16_t port() const { return port_; }
    std::string log() const;

private:
    pravolix::test::TempDir dir_;
    std::unique_ptr<pravolix::test::ChildProcess> process_;
    std::uint16_t port_ = 0;
};

}  // namespace pravolix::mail::test
