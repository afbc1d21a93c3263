/*
 * Runs a real mosquitto as a child process for the tests and makes the certificates for its TLS
 * listener. The constructor picks a port, writes the configuration file and calls start(), which
 * returns once the port takes connections. stop() and start() can then alternate, as file and port
 * stay the same. Failures are thrown as exceptions.
 */
#include "MosquittoBroker.h"

#include <signal.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <fstream>
#include <stdexcept>

namespace pravolix::mqtt::test {

namespace {

// Runs a tool to its end; one that did not end or that returned a nonzero code throws with the
// whole command line.
void run(const std::string& program, const std::vector<std::string>& arguments) {
    const auto outcome = pravolix::test::ChildProcess::run(program, arguments);
    if (outcome.ended && outcome.exitCode == 0) return;
    std::string command = program;
    for (const std::string& argument : arguments) command += " " + argument;
    throw std::runtime_error("failed (its errors are above): " + command);
}

bool accepts(std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

}  // namespace

TestAuthority::TestAuthority()
    : caPath(dir.file("ca.pem")),
      certPath(dir.file("broker.pem")),
      keyPath(dir.file("broker.key")) {
    const std::string openssl = "openssl";
    // The authority signs itself. -nodes leaves the keys without a passphrase, so neither openssl
    // nor mosquitto stops to ask for one.
    run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  "/CN=Pravolix test CA", "-keyout", dir.file("ca.key"), "-out", caPath});
    run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                  keyPath, "-out", dir.file("broker.csr")});
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(dir.file("san.ext"))
        << "subjectAltName=DNS:127.0.0.1,DNS:localhost,IP:127.0.0.1\n";
    // The names a client checks are put in at signing, through -extfile; the request itself
    // carries just the common name.
    run(openssl,
        {"x509", "-req", "-in", dir.file("broker.csr"), "-CA", caPath, "-CAkey", dir.file("ca.key"),
         "-CAcreateserial", "-days", "2", "-extfile", dir.file("san.ext"), "-out", certPath});
}

// Port 0 lets the system choose. The listener closes on return, so the port is free for the caller
// but not reserved.
std::uint16_t freePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
    return server.serverPort();
}

MosquittoBroker::MosquittoBroker(Options options) {
    port_ = freePort();
    std::ofstream conf(dir_.file("mosquitto.conf"));
    // For mosquitto, 0 queued messages means no limit, so a burst of readings is not cut short on
    // its way to a subscriber.
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "persistence false\n"
         << "log_dest stderr\nlog_type error\n"
         << "max_queued_messages 0\n";
    // Run as root (as CI does), mosquitto would otherwise drop to a user
    // that cannot read this folder.
    if (geteuid() == 0) conf << "user root\n";
    // The configuration holds paths, not contents: the authority's files must still exist at each
    // start().
    if (options.tls)
        conf << "cafile " << options.tls->caPath << "\ncertfile " << options.tls->certPath
             << "\nkeyfile " << options.tls->keyPath << "\n";
    if (!options.user.empty()) {
        const std::string passwords = dir_.file("passwords");
        // -c creates the file and -b takes the password from the command line instead of asking.
        run("mosquitto_passwd", {"-c", "-b", passwords, options.user, options.password});
        conf << "allow_anonymous false\npassword_file " << passwords << "\n";
    } else {
        conf << "allow_anonymous true\n";
    }
    // Flushes the file before mosquitto reads it.
    conf.close();
    start();
}

MosquittoBroker::~MosquittoBroker() { stop(); }

void MosquittoBroker::start() {
    process_ = std::make_unique<pravolix::test::ChildProcess>(
        "mosquitto", std::vector<std::string>{"-c", dir_.file("mosquitto.conf")});
    // Up to 100 tries with 50 ms between them, so about 5 s when connections are refused at once.
    // A child that has ended is noticed without waiting for the rest.
    for (int i = 0; i < 100; ++i) {
        if (accepts(port_)) return;
        if (!process_->running()) throw std::runtime_error("mosquitto ended at its start");
        QThread::msleep(50);
    }
    throw std::runtime_error("mosquitto does not listen on its port");
}

// Asks mosquitto to end, and kills it if it is still there after 5 s. A second call, or one before
// any start, does nothing.
void MosquittoBroker::stop() {
    if (!process_ || !process_->running()) return;
    process_->signal(SIGTERM);
    if (!process_->waitForExit(std::chrono::seconds(5))) process_->kill();
    process_.reset();
}

}  // namespace pravolix::mqtt::test
