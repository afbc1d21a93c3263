/*
 * Runs a Publisher against real brokers and checks what a separate subscriber receives and what
 * the publisher reports about its link. Readings pass from publishReading() into the publisher's
 * queue, from there to the broker and on to the subscriber, while link changes arrive in
 * HeardLinks with a reason. The tests cover normal delivery, closing, outages with a bounded
 * queue, TLS and refusals. Where readings are to be received live, the subscriber comes before
 * them, as they are not retained.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <algorithm>
#include <thread>

#include "PublisherFixture.h"

namespace pravolix::mqtt::test {
namespace {

using namespace std::chrono_literals;

// Reduces messages to their payloads, in order of arrival, so that a whole sequence can be
// compared at once.
std::vector<std::string> payloads(const std::vector<Received>& messages) {
    std::vector<std::string> result;
    for (const Received& message : messages) result.push_back(message.payload);
    return result;
}

// A broker, a subscriber and a publisher that has connected.
class ConnectedPublisher : public ::testing::Test {
protected:
    // waitFor() gives the reason that came with the link state. Connected has an empty one, while
    // a state that did not come gives "(never heard)", so this comparison also catches a timeout.
    void SetUp() override { ASSERT_EQ(heard.waitFor(BrokerLink::Connected), ""); }

    // The order of these members matters: the publisher needs the broker's port and reports to
    // `heard`, so it is made last and destroyed first, while both still exist.
    MosquittoBroker broker;
    TestSubscriber subscriber{broker.port()};
    HeardLinks heard;
    std::unique_ptr<Publisher> publisher = makePublisher(plainOptions(broker.port()), heard);
};

TEST(PublisherOnBroker, ReadingsArriveInOrderWithTheirValuesTimesAndStates) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    HeardLinks heard;
    auto publisher = makePublisher(plainOptions(broker.port()), heard);
    std::vector<std::string> sent;
    for (int n = 0; n < 200; ++n) {
        sent.push_back(numberedReading(n));
        publisher->publishReading(sent.back());
    }
    const auto received = subscriber.waitFor(testTopics().reading, sent.size());
    EXPECT_EQ(payloads(received), sent);
    // A retained reading would be shown to later subscribers as if it were current.
    for (const Received& message : received) EXPECT_FALSE(message.retained);
}

TEST(PublisherOnBroker, StatusDiscoveryAndStateAreRetainedForLateSubscribers) {
    MosquittoBroker broker;
    HeardLinks heard;
    auto publisher = makePublisher(plainOptions(broker.port()), heard);
    publisher->publishState("monitoring");
    ASSERT_EQ(heard.waitFor(BrokerLink::Connected), "");
    {
        // The state goes out on the publisher's next turn.
        TestSubscriber early(broker.port());
        // Seeing the state here proves that the broker has it, so the late subscriber below does
        // not race with the publisher.
        early.waitFor(testTopics().state, 1);
    }
    // Connects after everything was sent, so what it gets is what the broker has kept.
    TestSubscriber late(broker.port());
    const auto status = late.waitFor(testTopics().status, 1);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].payload, "online");
    // A broker sets this flag on messages it hands to a new subscription, not on those it passes
    // on live; that is why the check needs a late subscriber.
    EXPECT_TRUE(status[0].retained);
    const auto state = late.waitFor(testTopics().state, 1);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0].payload, "monitoring");
    EXPECT_TRUE(state[0].retained);
    const auto discovery = late.waitFor(testTopics().discovery, 1);
    ASSERT_EQ(discovery.size(), 1u);
    EXPECT_TRUE(discovery[0].retained);
    QJsonParseError error;
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(discovery[0].payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    EXPECT_EQ(json.object().value("device_class").toString(), "pressure");
}

TEST_F(ConnectedPublisher, FinishSendsWhatWaitsThenOfflineWithinTwoSeconds) {
    // Queued faster than they are likely to go out, so finish() has a backlog to work off.
    for (int n = 0; n < 1000; ++n) publisher->publishReading(numberedReading(n));
    const auto started = std::chrono::steady_clock::now();
    publisher->finish();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(subscriber.waitFor(testTopics().reading, 1000).size(), 1000u);
    // The first is the "online" from connecting; "offline" has to be the last word.
    const auto status = subscriber.waitFor(testTopics().status, 2);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status.back().payload, "offline");
}

// Readings that come close together go out together, a little later; the
// close waits for no such batch.
TEST_F(ConnectedPublisher, ReadingsQueuedBetweenBatchesGoOutAtTheClose) {
    publisher->publishReading(numberedReading(0));
    // Once the first reading has arrived, the next two come close behind it and fall into the wait
    // for the following batch.
    ASSERT_EQ(subscriber.waitFor(testTopics().reading, 1).size(), 1u);
    publisher->publishReading(numberedReading(1));
    publisher->publishReading(numberedReading(2));
    publisher->publishState("stopped");
    const auto started = std::chrono::steady_clock::now();
    publisher->finish();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(
        payloads(subscriber.waitFor(testTopics().reading, 3)),
        (std::vector<std::string>{numberedReading(0), numberedReading(1), numberedReading(2)}));
    EXPECT_EQ(payloads(subscriber.waitFor(testTopics().state, 1)),
              std::vector<std::string>{"stopped"});
    const auto status = subscriber.waitFor(testTopics().status, 2);
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status.back().payload, "offline");
    // Nothing may be left in the queue once finish() has returned.
    EXPECT_EQ(publisher->waiting(), 0u);
}

// The broker away for 10 s while a reading comes every 100 ms: every one of
// them arrives once it is back, in order (a reading the broker had taken but
// not acknowledged may come twice).
TEST_F(ConnectedPublisher, EveryReadingOfAnOutageArrivesInOrderWhenTheBrokerIsBack) {
    std::vector<std::string> sent;
    // Publishes one reading about every 100 ms for the given time. The numbers run on across
    // calls, so `sent` is one unbroken sequence over the whole test.
    auto publishFor = [&](std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            sent.push_back(numberedReading(static_cast<int>(sent.size())));
            publisher->publishReading(sent.back());
            std::this_thread::sleep_for(100ms);
        }
    };
    publishFor(1s);
    broker.stop();
    publishFor(10s);
    // With no waiting time this asks only whether the loss was reported during the 10 s just past.
    EXPECT_NE(heard.waitFor(BrokerLink::Unreachable, 0ms), "(never heard)");
    // About 100 readings fall into the outage; half of that leaves room for the time until the
    // loss is noticed and for a slow machine.
    EXPECT_GT(publisher->waiting(), 50u);
    broker.start();
    // New readings during the reconnection must line up behind those that are still waiting.
    publishFor(1s);
    // The next attempt may be some way off after a long outage, so the queue gets up to 30 s to
    // empty.
    const auto backBy = std::chrono::steady_clock::now() + 30s;
    while (publisher->waiting() > 0 && std::chrono::steady_clock::now() < backBy)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(publisher->waiting(), 0u);
    auto received = payloads(subscriber.waitFor(testTopics().reading, sent.size(), 30s));
    // Takes out repeats that directly follow each other. A repeated batch is not caught by this:
    // 8, 9, 8, 9, 10 stays as it is.
    received.erase(std::unique(received.begin(), received.end()), received.end());
    // What reached the subscriber before the broker went away, then the rest.
    const auto resumed = std::find(received.begin(), received.end(), sent[0]);
    ASSERT_NE(resumed, received.end());
    // Keeps the first arrival of each payload, so 8, 9, 8, 9, 10 becomes 8, 9, 10. Repeats are
    // thereby allowed, but a gap or a wrong order still shows in the comparison with `sent`.
    std::vector<std::string> firstSeen;
    for (const std::string& payload : received)
        if (std::find(firstSeen.begin(), firstSeen.end(), payload) == firstSeen.end())
            firstSeen.push_back(payload);
    EXPECT_EQ(firstSeen, sent);
}

// Beyond the queue's bound the oldest readings go; the broker hears how many
// once it is back, and the newest arrive in order.
TEST(PublisherOnBroker, DroppedReadingsAreCountedToTheBrokerWhenItIsBack) {
    MosquittoBroker broker;
    TestSubscriber subscriber(broker.port());
    HeardLinks heard;
    Publisher::Limits limits;
    limits.maxWaiting = 5;
    limits.firstRetry = 3s;  // after the subscriber is back
    Publisher publisher(plainOptions(broker.port()), testTopics(), "{}", heard.listener(), limits);
    ASSERT_EQ(heard.waitFor(BrokerLink::Connected), "");
    broker.stop();
    // Readings are published only after the loss is known, so none of them goes out on the old
    // link and the count below is exact.
    ASSERT_NE(heard.waitFor(BrokerLink::Unreachable), "(never heard)");
    // Eight readings into room for five: 0, 1 and 2 go, and 3 to 7 are left.
    for (int n = 0; n < 8; ++n) publisher.publishReading(numberedReading(n));
    broker.start();
    const auto dropped = subscriber.waitFor(testTopics().dropped, 1, 15s);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].payload, R"({"dropped":3})");
    const auto received = subscriber.waitFor(testTopics().reading, 5);
    EXPECT_EQ(payloads(received),
              (std::vector<std::string>{numberedReading(3), numberedReading(4), numberedReading(5),
                                        numberedReading(6), numberedReading(7)}));
}

// The subscriber is given the same authority, as this broker's one listener speaks TLS to both
// sides.
TEST(PublisherOnBroker, TlsWithTheStationsAuthorityWorks) {
    TestAuthority authority;
    MosquittoBroker broker({&authority, {}, {}});
    TestSubscriber subscriber(broker.port(), authority.caPath);
    BrokerOptions options = plainOptions(broker.port());
    options.tls = true;
    options.caFile = authority.caPath;
    HeardLinks heard;
    auto publisher = makePublisher(options, heard);
    publisher->publishReading(numberedReading(1));
    const auto received = subscriber.waitFor(testTopics().reading, 1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].payload, numberedReading(1));
}

TEST(PublisherOnBroker, AnUntrustedCertificateIsNamedAsTheReason) {
    TestAuthority authority;
    MosquittoBroker broker({&authority, {}, {}});
    BrokerOptions options = plainOptions(broker.port());
    options.tls = true;  // the system's authorities do not know the test's
    HeardLinks heard;
    auto publisher = makePublisher(options, heard);
    // Published before the link is refused, to see that the refusal does not cost the reading.
    publisher->publishReading(numberedReading(1));
    const std::string reason = heard.waitFor(BrokerLink::Unreachable);
    EXPECT_NE(reason.find("certificate"), std::string::npos) << reason;
    // The reading stays in the queue for a later attempt.
    EXPECT_EQ(publisher->waiting(), 1u);
}

// The broker knows the user but not this password. Its refusal must reach the listener as a reason
// that a user can act on.
TEST(PublisherOnBroker, AWrongPasswordIsNamedAsTheReason) {
    MosquittoBroker broker({nullptr, "station", "right"});
    BrokerOptions options = plainOptions(broker.port());
    options.user = "station";
    options.password = "wrong";
    HeardLinks heard;
    auto publisher = makePublisher(options, heard);
    const std::string reason = heard.waitFor(BrokerLink::Unreachable);
    EXPECT_NE(reason.find("not authorised"), std::string::npos) << reason;
}

// A listener that takes the connection and never says a word.
TEST(PublisherOnBroker, ABrokerThatNeverAnswersIsGivenUpAndTriedAgain) {
    QTcpServer silent;
    // The system completes connections to a listening socket by itself, so the publisher gets as
    // far as waiting for the broker's MQTT answer.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HeardLinks heard;
    Publisher::Limits limits;
    // Shortens the wait for that answer; the 5 s below are then ample for giving up once.
    limits.connectAnswer = 500ms;
    Publisher publisher(plainOptions(silent.serverPort()), testTopics(), "{}", heard.listener(),
                        limits);
    publisher.publishReading(numberedReading(1));
    const std::string reason = heard.waitFor(BrokerLink::Unreachable, 5s);
    EXPECT_NE(reason.find("did not answer"), std::string::npos) << reason;
    // Giving up on the connection keeps the reading.
    EXPECT_EQ(publisher.waiting(), 1u);
    const auto started = std::chrono::steady_clock::now();
    // One reading is still waiting and nobody will take it, so finish() has to give up on it
    // within its time instead of waiting for delivery.
    publisher.finish();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
}

}  // namespace
}  // namespace pravolix::mqtt::test
