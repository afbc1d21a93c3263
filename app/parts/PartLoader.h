#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "ModuleEntry.h"

namespace pravolix {

// Makes a part on first need and keeps it for the run: the program's factory
// loads the part's module file, a test's makes it in process. `Part` names
// its module's entry point (`kEntryName`), which takes `Args` and returns a
// new Part that the caller owns, and what the errors call it (`kName`). A
// part that cannot be made raises std::runtime_error at each need. The
// window's and the monitoring thread may both ask; the part is made once.
template <typename Part, typename... Args>
class PartLoader {
public:
    using Factory = std::function<std::unique_ptr<Part>(Args...)>;

    // The factory that loads the module file `path` and calls its entry point.
    static Factory fromModule(const QString& path) {
        return [path](Args... args) {
            using Entry = Part* (*)(Args...);
            auto entry = reinterpret_cast<Entry>(moduleEntry(path, Part::kEntryName, Part::kName));
            return std::unique_ptr<Part>(entry(std::forward<Args>(args)...));
        };
    }

    explicit PartLoader(Factory make) : make_(std::move(make)) {}

    Part& part(Args... args) {
        const std::lock_guard lock(mutex_);
        if (!part_) {
            if (!make_)
                throw std::runtime_error(std::string("The ") + Part::kName +
                                         " part is not part of this program");
            part_ = make_(std::forward<Args>(args)...);
        }
        return *part_;
    }
    // Null until the part has been made.
    Part* made() const {
        const std::lock_guard lock(mutex_);
        return part_.get();
    }

private:
    mutable std::mutex mutex_;
    Factory make_;
    std::unique_ptr<Part> part_;
};

}  // namespace pravolix
