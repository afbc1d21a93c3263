/*
 * Runs ThreadInbox against a real event loop: order among Qt's queued calls, a job that dispatches
 * events itself, work dropped with the inbox, and a round trip between two threads. Inboxes on the
 * test thread run nothing until the test turns the loop with qWaitFor or sendPostedEvents, so each
 * test decides when delivery starts. Jobs report into locals captured by reference, so these must
 * outlive the delivery.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ThreadInbox.h"

namespace pravolix {
namespace {

// What ran, in order, and on which thread; read once the posting is over.
struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
    std::vector<QThread*> threads;

    // Both vectors grow under one lock, so the same index in each describes the same call.
    void add(std::string entry) {
        const std::lock_guard lock(mutex);
        entries.push_back(std::move(entry));
        threads.push_back(QThread::currentThread());
    }
    std::size_t size() {
        const std::lock_guard lock(mutex);
        return entries.size();
    }
};

TEST(ThreadInboxTest, WorkFromAnotherThreadRunsHereInOrderAmongQueuedCalls) {
    ThreadInbox inbox;
    Journal journal;
    // Jobs and Qt's own queued calls, posted alternately, keep their order:
    // the loop meets each job where a queued call would have been.
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i) {
            inbox.post([&journal, i] { journal.add("job " + std::to_string(i)); });
            QMetaObject::invokeMethod(
                &inbox, [&journal, i] { journal.add("call " + std::to_string(i)); },
                Qt::QueuedConnection);
        }
    });
    // With the poster joined before the loop first turns, all 100 events are already queued, and
    // the order seen comes from the queue rather than from timing.
    poster.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.size() == 100; }, 10000));
    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back("job " + std::to_string(i));
        expected.push_back("call " + std::to_string(i));
    }
    EXPECT_EQ(journal.entries, expected);
    for (QThread* ran : journal.threads) EXPECT_EQ(ran, QThread::currentThread());
}

TEST(ThreadInboxTest, AJobThatTurnsALoopMeetsTheWorkPostedMeanwhile) {
    ThreadInbox inbox;
    Journal journal;
    inbox.post([&] {
        journal.add("outer begins");
        // The join puts the inner job in the queue before the nested dispatch below. It would hang
        // if the inbox kept its mutex locked while running a job, because the inner post needs
        // that mutex.
        std::thread([&] { inbox.post([&] { journal.add("posted meanwhile"); }); }).join();
        QCoreApplication::sendPostedEvents();
        journal.add("outer ends");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.size() == 3; }, 10000));
    EXPECT_EQ(journal.entries,
              (std::vector<std::string>{"outer begins", "posted meanwhile", "outer ends"}));
}

TEST(ThreadInboxTest, WorkNotRunWhenTheInboxGoesIsDroppedWithWhatItHolds) {
    auto held = std::make_shared<int>(7);
    std::atomic<bool> ran{false};
    {
        ThreadInbox inbox;
        std::thread([&, held] { inbox.post([&ran, held] { ran = true; }); }).join();
        // The two owners are `held` here and the queued job; the thread's own copy went with the
        // thread.
        EXPECT_EQ(held.use_count(), 2);
    }
    // A wake-up event that outlived its inbox would be delivered here.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

// A thread with a loop of its own, its inbox on it: a value handed over
// there and back is whole on both sides.
TEST(ThreadInboxTest, ValuesGoThereAndBackBetweenTwoLoops) {
    QThread thread;
    auto* there = new ThreadInbox;
    there->moveToThread(&thread);
    // The inbox is deleted on the thread it was moved to, as that thread finishes.
    QObject::connect(&thread, &QThread::finished, there, &QObject::deleteLater);
    thread.start();
    ThreadInbox here;
    std::vector<std::string> answers;
    for (int i = 0; i < 20; ++i) {
        std::string asked(100 + i, 'a');
        there->post([&here, &answers, asked] {
            std::string answer = asked + "!";
            // Runs on the test thread, the only one that touches `answers`, so the vector needs no
            // lock.
            here.post([&answers, answer] { answers.push_back(answer); });
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 20; }, 10000));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(answers[i], std::string(100 + i, 'a') + "!");
    thread.quit();
    ASSERT_TRUE(thread.wait(10000));
}

}  // namespace
}  // namespace pravolix
