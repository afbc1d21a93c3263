/*
 * Reads a whole file from the folder an environment variable names; an empty file gives an empty
 * string, not nullopt.
 */
#include "Credentials.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace pravolix::service {

std::optional<std::string> readCredential(const std::string& name) {
    const char* folder = std::getenv("CREDENTIALS_DIRECTORY");
    if (!folder || !*folder) return std::nullopt;
    std::ifstream file(std::string(folder) + "/" + name, std::ios::binary);
    if (!file) return std::nullopt;
    std::string secret((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    // '\n' goes before '\r', so "pw\r\n" gives "pw", while "pw\n\n" keeps one '\n'.
    if (!secret.empty() && secret.back() == '\n') secret.pop_back();
    if (!secret.empty() && secret.back() == '\r') secret.pop_back();
    return secret;
}

}  // namespace pravolix::service
