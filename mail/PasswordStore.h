#pragma once

#include <QString>
#include <string>

namespace pravolix::mail {

// EMPassword in the operating system's credential store (Secret Service on
// Linux) through QtKeychain; never in the settings file and never in a
// plaintext fallback. When no store answers, the password lives in this
// object for the rest of the run only and reachable() says so.
//
// Each call blocks in a local event loop until the store has answered.
class PasswordStore {
public:
    explicit PasswordStore(QString service = QStringLiteral("Pravolix"),
                           QString key = QStringLiteral("EMPassword"));

    // Reads the stored password; a missing entry is an empty password.
    void load();

    // Keeps `password` for this run and writes it to the store when one is
    // reachable.
    void save(const std::string& password);

    const std::string& password() const { return password_; }
    bool reachable() const { return reachable_; }

    // A plain sentence for the user; empty while the store is reachable.
    std::string sessionOnlyNotice() const;

private:
    QString service_;
    QString key_;
    std::string password_;
    bool reachable_ = true;
    std::string problem_;
};

}  // namespace pravolix::mail
