#pragma once

#include <QTemporaryDir>
#include <string>

namespace pravolix::test {

// A folder no process can create files in, root included.
inline std::string unwritableFolder() { return "/proc"; }

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    std::string path() const;
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

}  // namespace pravolix::test
