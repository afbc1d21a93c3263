#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "ReadingEvaluator.h"

namespace pravolix {
namespace {

using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;
using ::testing::Throw;

class MockOutputs : public ReadingOutputs {
public:
    MOCK_METHOD(void, showReadingText, (const std::string&), (override));
    MOCK_METHOD(void, writeLogRecord, (const std::string&), (override));
    MOCK_METHOD(bool, logging, (), (const, override));
    MOCK_METHOD(void, showState, (ReadingState), (override));
    MOCK_METHOD(void, stopRequests, (), (override));
    MOCK_METHOD(void, warningMailFailed, (const std::string&), (override));
};

// A send that starts (or raises at its start) through `Send`; the server's
// answer comes at once unless the test holds it.
class MockSender : public WarningSender {
public:
    MOCK_METHOD(void, Send, (const std::string&));
    void SendEmail(const std::string& text, Finished finished) override {
        Send(text);
        if (hold)
            held = std::move(finished);
        else
            finished(std::nullopt);
    }
    bool hold = false;
    Finished held;
};

class Evaluation : public ::testing::Test {
protected:
    Evaluation() {
        settings.Delay = 0;
        settings.WLevel = 100;
        settings.UseEM = true;
    }
    Settings settings;
    ReadingEvaluator evaluator;
    StrictMock<MockOutputs> outputs;
    StrictMock<MockSender> sender;
};

TEST_F(Evaluation, StepsRunInOrderWithTheLogBeforeTheVerdict) {
    InSequence order;
    EXPECT_CALL(outputs, showReadingText("742"));
    EXPECT_CALL(outputs, logging()).WillOnce(Return(true));
    EXPECT_CALL(outputs, writeLogRecord("742"));
    EXPECT_CALL(outputs, showState(ReadingState::VacuumWarning));
    EXPECT_CALL(sender, Send("Vacuum Warning. Vacuum level = 742 mm Hg"));
    evaluator.handle({742, "742"}, settings, outputs, sender);
    EXPECT_TRUE(evaluator.MailSent);
    EXPECT_EQ(evaluator.LastReading, 742);
}

TEST_F(Evaluation, FailedLogWriteLeavesTheReadingUnjudged) {
    settings.Delay = 5;
    EXPECT_CALL(outputs, showReadingText("3"));
    EXPECT_CALL(outputs, logging()).WillOnce(Return(true));
    EXPECT_CALL(outputs, writeLogRecord("3")).WillOnce(Throw(std::runtime_error("disk full")));
    EXPECT_THROW(evaluator.handle({3, "3"}, settings, outputs, sender), std::runtime_error);
    EXPECT_EQ(evaluator.ReadingCount, 0) << "no state shown, no count, no fault check";
}

TEST_F(Evaluation, FaultDuringTheDelayStillCounts) {
    settings.Delay = 3;
    InSequence order;
    EXPECT_CALL(outputs, showReadingText("0"));
    EXPECT_CALL(outputs, logging()).WillOnce(Return(false));
    EXPECT_CALL(outputs, showState(ReadingState::InitialDelay));
    EXPECT_CALL(outputs, showState(ReadingState::MonitorError));
    EXPECT_CALL(outputs, stopRequests());
    evaluator.handle({0, "0"}, settings, outputs, sender);
    EXPECT_EQ(evaluator.ReadingCount, 1);
}

TEST_F(Evaluation, MailIsSentOncePerRunAndRetriedAfterAFailure) {
    EXPECT_CALL(outputs, showReadingText).Times(4);
    EXPECT_CALL(outputs, logging()).WillRepeatedly(Return(false));
    EXPECT_CALL(outputs, showState(ReadingState::VacuumWarning)).Times(4);
    EXPECT_CALL(sender, Send)
        .WillOnce(Throw(std::runtime_error("550 no such user")))
        .WillOnce(Return());
    EXPECT_THROW(evaluator.handle({200, "200"}, settings, outputs, sender), std::runtime_error);
    EXPECT_FALSE(evaluator.MailSent);
    evaluator.handle({201, "201"}, settings, outputs, sender);
    EXPECT_TRUE(evaluator.MailSent);
    evaluator.startMonitoring();
    evaluator.handle({202, "202"}, settings, outputs, sender);
    evaluator.handle({203, "203"}, settings, outputs, sender);
}

TEST_F(Evaluation, WhileTheMailIsOnItsWayReadingsAreJudgedAndNoSecondOneStarts) {
    settings.WLevel = 5;
    sender.hold = true;
    EXPECT_CALL(outputs, showReadingText).Times(5);
    EXPECT_CALL(outputs, logging()).WillRepeatedly(Return(false));
    EXPECT_CALL(outputs, showState(ReadingState::VacuumWarning)).Times(5);
    EXPECT_CALL(sender, Send("Vacuum Warning. Vacuum level = 200 mm Hg"));
    evaluator.handle({200, "200"}, settings, outputs, sender);
    EXPECT_TRUE(evaluator.mailSending());
    EXPECT_FALSE(evaluator.MailSent) << "not before the server accepted it";
    {
        InSequence fault;
        EXPECT_CALL(outputs, showState(ReadingState::MonitorError));
        EXPECT_CALL(outputs, stopRequests());
    }
    evaluator.handle({7, "7"}, settings, outputs, sender);

    EXPECT_CALL(outputs, warningMailFailed("421 try later"));
    std::exchange(sender.held, {})(std::string("421 try later"));
    EXPECT_FALSE(evaluator.MailSent);
    EXPECT_FALSE(evaluator.mailSending());

    EXPECT_CALL(sender, Send("Vacuum Warning. Vacuum level = 201 mm Hg"));
    evaluator.handle({201, "201"}, settings, outputs, sender);
    evaluator.handle({202, "202"}, settings, outputs, sender);
    std::exchange(sender.held, {})(std::nullopt);
    EXPECT_TRUE(evaluator.MailSent);
    evaluator.handle({203, "203"}, settings, outputs, sender);
}

TEST_F(Evaluation, MailOffAtTheFirstWarningGoesOutLaterWhenSwitchedOn) {
    settings.UseEM = false;
    EXPECT_CALL(outputs, showReadingText).Times(2);
    EXPECT_CALL(outputs, logging()).WillRepeatedly(Return(false));
    EXPECT_CALL(outputs, showState(ReadingState::VacuumWarning)).Times(2);
    evaluator.handle({300, "300"}, settings, outputs, sender);
    settings.UseEM = true;
    EXPECT_CALL(sender, Send("Vacuum Warning. Vacuum level = 301 mm Hg"));
    evaluator.handle({301, "301"}, settings, outputs, sender);
}

}  // namespace
}  // namespace pravolix
