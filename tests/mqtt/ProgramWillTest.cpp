/*
 * Runs the whole program as a child process against a broker, kills it and checks that subscribers
 * are told it is offline.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "MosquittoBroker.h"
#include "ProgramChild.h"
#include "TestSubscriber.h"

namespace pravolix::mqtt::test {
namespace {

using pravolix::test::ProgramChild;

TEST(ProgramOnBroker, AKilledProgramIsAnnouncedOfflineThroughItsWill) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    ProgramChild program("[MQTT]\r\nUseMQ=1\r\nMQHost=127.0.0.1\r\nMQPort=" +
                             std::to_string(broker.port()) + "\r\nMQTls=off\r\n",
                         {{"QT_QPA_PLATFORM", "offscreen"}});
    const std::string status = "pravolix/PV000001/status";
    // The longer limit leaves room for the program to start and connect.
    auto heard = subscriber.waitFor(status, 1, std::chrono::seconds(20));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].payload, "online");
    EXPECT_EQ(subscriber.waitFor("pravolix/PV000001/state", 1).at(0).payload, "stopped");
    ::kill(program.pid(), SIGKILL);
    // SIGKILL gives the program no chance to send anything, so this message comes from the broker,
    // which publishes the will when the connection breaks.
    heard = subscriber.waitFor(status, 2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].payload, "offline");
    // Kept for whoever looks later.
    const Received kept = retainedMessage(broker.port(), status);
    // A later subscriber must not find the earlier "online" still standing.
    EXPECT_EQ(kept.payload, "offline");
    EXPECT_TRUE(kept.retained);
}

}  // namespace
}  // namespace pravolix::mqtt::test
