// A span of one station's days asked of a real pravolixd and read as fast
// as a viewer takes it: days of a reading each 100 ms (864,000 a day),
// written by the program's own writer, against `cat` of the same files from
// the page cache. Prints the time, readings a second, the bytes on the
// socket a reading, and the service's resident memory before and after.
//
//   bench_service_days [DAYS]
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "LongDataLog.h"
#include "ServiceProcess.h"
#include "ViewerClient.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using pravolix::ServiceMessage;
using pravolix::service::test::ServiceProcess;
using pravolix::service::test::ViewerClient;

constexpr const char* kSerial = "PV000001";

// Reads the clock at each call, so a time that is to be printed later has to be stored at once.
double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int days = argc > 1 ? std::atoi(argv[1]) : 7;
    const pravolix::test::TempDir logs;
    const QDate today = QDate::currentDate();
    // Whole local days, ending at today's midnight: with 7 days, a run on the 10th writes the 3rd
    // to the 9th and nothing of the 10th.
    const QDate first = today.addDays(-days);
    const auto w0 = Clock::now();
    const std::size_t bytes = pravolix::test::writeDailyLogs(
        logs.path(), kSerial, first.startOfDay().toMSecsSinceEpoch(),
        today.startOfDay().toMSecsSinceEpoch(), 100);
    std::printf("wrote %d days at Interval 100: %.0f MB in %.1f s\n", days,
                static_cast<double>(bytes) / 1e6, seconds(w0));

    // Reading the same files with no parsing is the yardstick for the request below. The command
    // goes through the shell, which expands the wildcard.
    const auto c0 = Clock::now();
    const std::string cat = "cat " + logs.path() + "/PRAVOLIX_* > /dev/null";
    if (std::system(cat.c_str()) != 0) return 1;
    const double catSeconds = seconds(c0);

    // The simulated monitor has another serial than the logs written above, so its own readings
    // don't mix with the days asked for.
    ServiceProcess service(pravolix::service::test::run(
        "[device]\ndescription = PRAVOLIX VM\nserial = PV000002\nscenario = steady\nvalue = 742\n",
        "[System]\nInterval=1000\n[Config]\nDelay=0\nWLevel=100\n[Service]\nLogDir=" +
            logs.path() + "\n"));
    if (!service.notify().waitFor("READY=1", 30s)) {
        std::fprintf(stderr, "the service did not start:\n%s\n", service.journal().c_str());
        return 1;
    }
    // Taken once the service is ready but before a viewer connects. The maximum starts from the
    // same figure, so it can't come out below it.
    const long before = service.residentKiB();
    long largest = before;
    ViewerClient viewer(service.socketPath());
    // The greeting is taken off the socket first, so that the loop below meets only what follows
    // the request.
    if (!viewer.next(ServiceMessage::Type::Hello, 5s)) return 1;
    pravolix::ViewerRequest request;
    request.op = pravolix::ViewerRequest::Op::Days;
    request.serial = kSerial;
    // The span names its last day itself: for 7 days it runs from today - 7 to today - 1, the
    // seven dates that were written.
    request.span = {first, today.addDays(-1)};
    // Started before the request is sent, so the time covers the service's work up to its first
    // line as well as the transfer and the decoding here.
    const auto r0 = Clock::now();
    viewer.request(request);
    std::size_t readings = 0;
    std::size_t wire = 0;
    for (std::size_t lines = 0;; ++lines) {
        // The 30 seconds apply to each line, not to the whole answer, so a long span doesn't time
        // out while lines keep coming.
        const auto line = viewer.line(30s);
        if (!line) {
            std::fprintf(stderr, "no end of the days:\n%s\n", service.journal().c_str());
            return 1;
        }
        // The added byte is the line's end. Counting comes before the type is looked at, so the
        // closing message is part of the total too.
        wire += line->size() + 1;
        const ServiceMessage message =
            pravolix::decodeServiceMessage(QByteArray::fromStdString(*line));
        if (message.type == ServiceMessage::Type::DaysEnd) break;
        if (message.type == ServiceMessage::Type::Error) return 1;
        readings += message.entries.size();
        // Sampled at the first line and every 64th after it, to keep the sampling's cost out of
        // the measured time. A short peak between two samples can go unseen.
        if (lines % 64 == 0) largest = std::max(largest, service.residentKiB());
    }
    // Stored before the printing below, which would otherwise be counted in.
    const double took = seconds(r0);
    std::printf("cat of the %d logs from the page cache: %.2f s (%.0f MB/s)\n", days, catSeconds,
                static_cast<double>(bytes) / 1e6 / catSeconds);
    std::printf(
        "days request: %zu readings in %.2f s, %.1f million a second, decoded by the viewer; "
        "%.1f bytes a reading on the socket\n",
        readings, took, static_cast<double>(readings) / took / 1e6,
        static_cast<double>(wire) / static_cast<double>(readings));
    std::printf("pravolixd resident: %ld kB before, at most %ld kB while it answered\n", before,
                largest);
    return 0;
}
