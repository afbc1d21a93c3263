#pragma once

#include <memory>
#include <string>

#include "DataLogFile.h"
#include "LogFormat.h"
#include "ReadingRecorder.h"

namespace pravolix {

// The window's log: started and stopped by the user, one new file each time.
class OnDemandLog : public ReadingRecorder {
public:
    explicit OnDemandLog(std::shared_ptr<LogSync> sync = LogSync::shared()) : file_(std::move(sync)) {}

    // Creates the file; raises with the operating system's reason, and then
    // nothing has started.
    void start(const std::string& path, const LogFormat& format);
    void writeHeader(const std::string& header) { file_.write(header); }
    // Raises when the close fails.
    void stop() { file_.close(); }
    bool recording() const override { return file_.isOpen(); }

protected:
    void write(const TakenReading& reading, bool stateChanged) override;

private:
    DataLogFile file_;
    LogFormat format_;
};

}  // namespace pravolix
