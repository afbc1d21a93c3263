/*
 * Reads and writes whole files for tests and provides a temporary folder, raising
 * std::runtime_error when a file cannot be opened or the folder cannot be made.
 */
#include "TempDir.h"

#include <QFile>
#include <stdexcept>

namespace pravolix::test {

std::string readFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path);
    return file.readAll().toStdString();
}

void writeFile(const std::string& path, const std::string& bytes) {
    QFile file(QString::fromStdString(path));
    // Opened without QIODevice::Text, so line ends such as \r\n are stored as given; earlier
    // content is dropped.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

TempDir::TempDir() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
}

std::string TempDir::path() const { return dir_.path().toStdString(); }

std::string TempDir::file(const std::string& name) const { return path() + "/" + name; }

}  // namespace pravolix::test
