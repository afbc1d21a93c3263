#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"

namespace pravolix::mqtt::test {

// A throwaway certificate authority and a broker certificate for 127.0.0.1
// signed by it, made with the openssl CLI.
struct TestAuthority {
    TestAuthority();
    pravolix::test::TempDir dir;
    std::string caPath;
    std::string certPath;
    std::string keyPath;
};

// mosquitto on 127.0.0.1, on a port chosen when first started, with its
// configuration in a folder of its own; persistence off, so a restart forgets
// retained messages unless they are sent again.
class MosquittoBroker {
public:
    struct Options {
        const TestAuthority* tls = nullptr;
        std::string user;  // with `password`: no anonymous clients
        std::string password;
    };

    explicit MosquittoBroker(Options options);
    MosquittoBroker() : MosquittoBroker(Options{}) {}
    ~MosquittoBroker();

    std::uint16_t port() const { return port_; }
    void stop();
    // On the same port as before.
    void start();

private:
    pravolix::test::TempDir dir_;
    std::unique_ptr<pravolix::test::ChildProcess> process_;
    std::uint16_t port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on right now.
std::uint16_t freePort();

}  // namespace pravolix::mqtt::test
