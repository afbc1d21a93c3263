// A race of ours that the ThreadSanitizer build must still report with
// scripts/tsan-suppressions.txt in force: those entries set aside work
// done inside Qt and system libraries, never our code on the threads they
// start. Two threads write one number with nothing between them: a
// QThread's own body, and a job run by another QThread's event loop.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int written = 0;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QThread loop;
    loop.start();
    QObject worker;
    worker.moveToThread(&loop);
    QMetaObject::invokeMethod(
        &worker,
        [] {
            written = 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        },
        Qt::QueuedConnection);
    QThread* body = QThread::create([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = 2;
    });
    body->start();
    body->wait();
    delete body;
    loop.quit();
    loop.wait();
    std::printf("written %d\n", written);
    return 0;
}
