/*
 * Checks the text that composeMessage() builds and how SendEmail() treats addresses before it
 * connects. The message tests change one field of standardMessage(), compose it, and compare a
 * header cut out by headerOf() or the part after the first blank line. Folded headers are judged
 * both by the shape of their lines and by whether they read back as the text put in. The address
 * tests aim at a port where nothing listens, so that a silent return, a refusal and an attempt to
 * connect can be told apart.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "HeaderEncoding.h"
#include "HeaderReading.h"
#include "MailFixtures.h"
#include "ScriptedSmtpServer.h"
#include "SendEmail.h"

namespace pravolix::mail {
namespace {

using test::standardMessage;

// Returns the header with its name and its folds but without the closing line break, or an empty
// string if there is none. The name must match exactly, at the start of a line. In "To: x" the
// added break puts start at 0 and the end at 7, so the five characters from 2 are returned.
std::string headerOf(std::string message, const std::string& name) {
    // Gives the first header a line break in front like the others, so that one search pattern
    // finds them all.
    message.insert(0, "\r\n");
    const auto start = message.find("\r\n" + name + ": ");
    if (start == std::string::npos) return {};
    auto end = start + 2;
    // A folded header continues on lines that begin with a blank.
    do end = message.find("\r\n", end + 1);
    while (message[end + 2] == ' ' || message[end + 2] == '\t');
    return message.substr(start + 2, end - start - 2);
}

// Comparing the whole text also fixes the order of the headers, the CRLF line ends and the blank
// line before the body.
TEST(ComposeMessage, WritesExactlyTheFiveHeadersAndTheBody) {
    EXPECT_EQ(composeMessage(standardMessage()),
              "From: \"Pravolix S/N: PX1234\" <monitor@lab.example>\r\n"
              "Subject: Message from Pravolix S/N: PX1234\r\n"
              "To: \"Lab Alarm\" <alarm@lab.example>\r\n"
              "Date: Tue, 6 Feb 2024 09:05:07 +0100\r\n"
              "X-Priority: 3\r\n"
              "\r\n"
              "Vacuum Warning. Vacuum level = 512 mm Hg\r\n");
}

struct ToCase {
    std::string name;
    std::string expectedTo;
};

class ToHeader : public testing::TestWithParam<ToCase> {};

// The name is taken as ISO-8859-1 bytes; the expected text is the whole header, address included.
TEST_P(ToHeader, QuotesEscapesOrEncodesTheName) {
    WarningMessage message = standardMessage();
    message.recipientName = GetParam().name;
    EXPECT_EQ(headerOf(composeMessage(message), "To"), GetParam().expectedTo);
}

// An empty name leaves the bare address without angle brackets. Quotes and backslashes only need a
// backslash, while a control character or a byte above 0x7E turns the whole name into an encoded
// word. There a blank is written as an underscore, so a real underscore has to become =5F.
INSTANTIATE_TEST_SUITE_P(
    Names, ToHeader,
    testing::Values(
        ToCase{"", "To: alarm@lab.example"},
        ToCase{"Say \"hi\" C:\\lab", "To: \"Say \\\"hi\\\" C:\\\\lab\" <alarm@lab.example>"},
        ToCase{"J\xF6rg M\xFCller", "To: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <alarm@lab.example>"},
        ToCase{"Tab\there", "To: =?ISO-8859-1?Q?Tab=09here?= <alarm@lab.example>"},
        ToCase{"Lab_1 (\x7F)", "To: =?ISO-8859-1?Q?Lab=5F1_=28=7F=29?= <alarm@lab.example>"}));

struct OwnSubjectCase {
    std::string subject;
    std::string expected;
};

class OwnSubject : public testing::TestWithParam<OwnSubjectCase> {};

// A message of its own (a slow pump-down) keeps the five headers with its own
// subject; a serial with a line break inside it never starts a header line.
TEST_P(OwnSubject, ReplacesTheWarningsSubjectAndIsEncodedWhereItMustBe) {
    WarningMessage message = standardMessage();
    message.subject = GetParam().subject;
    const std::string text = composeMessage(message);
    EXPECT_EQ(headerOf(text, "Subject"), GetParam().expected);
    // With the line break in front, this finds Bcc only as a header line of its own; the letters
    // may still occur inside the encoded subject.
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.find("\r\n\r\n")),
              "\r\n\r\nVacuum Warning. Vacuum level = 512 mm Hg\r\n");
}

// The line break inside the second subject becomes =0D=0A. Its first encoded word holds 44
// characters between the markers, and the rest follows in a second word on a folded line.
INSTANTIATE_TEST_SUITE_P(
    Subjects, OwnSubject,
    testing::Values(OwnSubjectCase{"PX1234: pump-down slow", "Subject: PX1234: pump-down slow"},
                    OwnSubjectCase{
                        "PX\r\nBcc: x@evil.example: pump-down slow",
                        "Subject: =?ISO-8859-1?Q?PX=0D=0ABcc=3A_x=40evil=2Eexample=3A_pump-do?=\r\n"
                        " =?ISO-8859-1?Q?wn_slow?="}));

TEST(ComposeMessage, EncodesAccentedSerialInFromAndSubject) {
    WarningMessage message = standardMessage();
    // Two literals, because a hex escape takes in every hex digit that follows: written together,
    // the 1 would become part of the escape.
    message.deviceSerial =
        "\xC5"
        "1";
    const std::string text = composeMessage(message);
    EXPECT_EQ(headerOf(text, "From"),
              "From: =?ISO-8859-1?Q?Pravolix_S/N=3A_=C51?= <monitor@lab.example>");
    EXPECT_EQ(headerOf(text, "Subject"),
              "Subject: =?ISO-8859-1?Q?Message_from_Pravolix_S/N=3A_=C51?=");
}

// Removes only the line breaks. The blank that starts each continuation line stays, since it
// belongs to the header's text.
std::string unfold(std::string header) {
    for (auto at = header.find("\r\n"); at != std::string::npos; at = header.find("\r\n"))
        header.erase(at, 2);
    return header;
}

// Expects a header without its closing line break, as headerOf() returns it. The limit of 78 does
// not count the CRLF, and each line after the first must start with a blank, or it would be read
// as a new header.
void expectLinesWithin78(const std::string& header) {
    std::size_t start = 0;
    for (auto end = header.find("\r\n");; end = header.find("\r\n", start)) {
        // The last line has no break after it, so npos is passed on as the length and takes the
        // rest.
        const auto line = header.substr(start, end == std::string::npos ? end : end - start);
        EXPECT_LE(line.size(), 78u) << line;
        if (start > 0) {
            EXPECT_EQ(line.front(), ' ') << line;
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

TEST(HeaderFolding, LongSubjectIsFoldedAtBlanksAndUnfoldsToTheOriginal) {
    WarningMessage message = standardMessage();
    // 71 characters, which with the 36 of "Subject: Message from Pravolix S/N: " make 107, so one
    // line of 78 cannot hold them.
    message.deviceSerial =
        "Degassing line 7 east wing, chamber B, pump station north, serial 00042";
    const std::string subject = headerOf(composeMessage(message), "Subject");
    EXPECT_NE(subject.find("\r\n"), std::string::npos);
    expectLinesWithin78(subject);
    EXPECT_EQ(unfold(subject), "Subject: Message from Pravolix S/N: " + message.deviceSerial);
}

// Unfolded, the line would have 9 + 91 = 100 characters. Folding after the comma gives 70 and 31,
// the second counting a blank that was not in the value.
TEST(HeaderFolding, FoldsAfterACommaWhenThereIsNoBlank) {
    const std::string value = std::string(60, 'a') + "," + std::string(30, 'b');
    EXPECT_EQ(headerLine("Subject", value),
              "Subject: " + std::string(60, 'a') + ",\r\n " + std::string(30, 'b'));
}

TEST(HeaderFolding, LongEncodedNameBecomesSeveralWordsOnShortLines) {
    WarningMessage message = standardMessage();
    message.recipientName = "\xC9quipe de maintenance du laboratoire de d\xE9gazage, b\xE2timent C";
    const std::string to = headerOf(composeMessage(message), "To");
    expectLinesWithin78(to);
    // The first word holds 43 characters, and =E9 moves to the next one whole, as an escape must
    // not be split. A reader drops the blank between two neighbouring encoded words, so the cut
    // inside a word of the name does not show.
    EXPECT_EQ(unfold(to),
              "To: =?ISO-8859-1?Q?=C9quipe_de_maintenance_du_laboratoire_de_d?= "
              "=?ISO-8859-1?Q?=E9gazage=2C_b=E2timent_C?= <alarm@lab.example>");
}

struct NameFoldCase {
    std::string label;
    std::string name;
    std::string expectedStart;  // the To header's first characters
};

// GoogleTest finds this by argument type and prints the label in place of the struct, whose names
// run to 1500 characters and more.
void PrintTo(const NameFoldCase& c, std::ostream* out) { *out << c.label; }

class HostileName : public testing::TestWithParam<NameFoldCase> {};

// No line of blanks only, none over 998 characters, and the name reads back
// exactly as given.
TEST_P(HostileName, FoldsIntoLegalLinesAndReadsBackAsGiven) {
    WarningMessage message = standardMessage();
    message.recipientName = GetParam().name;
    const std::string to = headerOf(composeMessage(message), "To");
    EXPECT_EQ(to.substr(0, GetParam().expectedStart.size()), GetParam().expectedStart);
    // Both limits matter together: a long run of blanks can be cut short only by leaving a line of
    // nothing but blanks, so lines over 78 are accepted here up to 998.
    const auto lines = test::headerLines(to);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 998u) << "line " << i;
        EXPECT_NE(lines[i].find_first_not_of(" \t"), std::string::npos) << "line " << i;
        if (i > 0) {
            EXPECT_EQ(lines[i].front(), ' ');
        }
    }
    // displayNameOf() reports through `ok` whether the header could be read, so a matching name
    // alone is not enough.
    bool ok = false;
    EXPECT_EQ(test::displayNameOf(to, "To", ok), GetParam().name);
    EXPECT_TRUE(ok) << to;
}

// In the first case `To: "Lab` and 70 blanks fill exactly 78 characters, and the other 130 blanks
// stay on the line with Alarm. With 1500 blanks or 1200 letters no legal fold keeps within 998, so
// the name is encoded. Names that contain the form of an encoded word are encoded too, with = and
// ? escaped; otherwise a reader would decode them and show a different name.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileName,
    testing::Values(
        NameFoldCase{"RunOfBlanksLongerThanALine", "Lab" + std::string(200, ' ') + "Alarm",
                     "To: \"Lab" + std::string(70, ' ') + "\r\n"},
        NameFoldCase{"RunOfBlanksLongerThanTheLimit", "Lab" + std::string(1500, ' ') + "Alarm",
                     "To: =?ISO-8859-1?Q?Lab___"},
        NameFoldCase{"NoFoldPointAtAll", std::string(1200, 'x'), "To: =?ISO-8859-1?Q?xxx"},
        // Folding after the comma would put a blank into the quoted name.
        NameFoldCase{"OnlyACommaToFoldAt", std::string(80, 'f') + "," + std::string(9, 'f'),
                     "To: =?ISO-8859-1?Q?fff"},
        NameFoldCase{"LooksLikeAnEncodedWord", "=?utf-8?b?QWRtaW4=?=",
                     "To: =?ISO-8859-1?Q?=3D=3Futf-8=3Fb=3FQWRtaW4=3D=3F=3D?= <"},
        NameFoldCase{"EncodedWordInsideTheName", "Lab =?iso-8859-1?q?Boss?= Alarm",
                     "To: =?ISO-8859-1?Q?Lab_=3D=3Fiso-8859-1=3Fq=3FBoss=3F=3D_Alarm?="},
        NameFoldCase{"PlainNameStaysQuoted", "Lab Alarm", "To: \"Lab Alarm\" <"}),
    [](const testing::TestParamInfo<NameFoldCase>& info) { return info.param.label; });

TEST(HeaderFolding, SerialThatLooksLikeAnEncodedWordIsEncodedInSubject) {
    WarningMessage message = standardMessage();
    // Plain ASCII that needs no encoding for its characters, only for its form. The first word is
    // full at 44 characters, so the last two escapes go to a second one.
    message.deviceSerial = "=?a?q?b?=";
    EXPECT_EQ(headerOf(composeMessage(message), "Subject"),
              "Subject: =?ISO-8859-1?Q?Message_from_Pravolix_S/N=3A_=3D=3Fa=3Fq=3Fb?=\r\n"
              " =?ISO-8859-1?Q?=3F=3D?=");
}

// The cases are a null date, a day that does not exist (30 February), and years that do not fit
// into four digits, above and below.
TEST(ComposeMessage, InvalidDatesAreRefused) {
    for (const QDateTime& date :
         {QDateTime(), QDateTime(QDate(2024, 2, 30), QTime(9, 0), QTimeZone(3600)),
          QDateTime(QDate(10000, 1, 1), QTime(9, 0), QTimeZone::utc()),
          QDateTime(QDate(-44, 3, 15), QTime(9, 0), QTimeZone::utc())}) {
        WarningMessage message = standardMessage();
        message.date = date;
        EXPECT_THROW(composeMessage(message), std::runtime_error) << date.toString().toStdString();
    }
}

struct DateCase {
    QDateTime date;
    std::string expected;
};

class DateHeader : public testing::TestWithParam<DateCase> {};

TEST_P(DateHeader, EnglishNamesNoLeadingZeroDayNumericOffset) {
    EXPECT_EQ(rfc5322Date(GetParam().date), GetParam().expected);
}

// QTimeZone takes seconds east of UTC: 3600 gives +0100, and -(3 * 3600 + 1800) = -12600 gives
// -0330, with the half hour written as 30 minutes. UTC is written as +0000.
INSTANTIATE_TEST_SUITE_P(
    Dates, DateHeader,
    testing::Values(DateCase{QDateTime(QDate(2024, 2, 6), QTime(9, 5, 7), QTimeZone(3600)),
                             "Tue, 6 Feb 2024 09:05:07 +0100"},
                    DateCase{QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59),
                                       QTimeZone(-(3 * 3600 + 1800))),
                             "Sun, 31 Dec 2023 23:59:59 -0330"},
                    DateCase{QDateTime(QDate(2025, 7, 19), QTime(0, 0, 0), QTimeZone::utc()),
                             "Sat, 19 Jul 2025 00:00:00 +0000"}));

struct BodyCase {
    std::string text;
    std::string expectedLines;
};

class Body : public testing::TestWithParam<BodyCase> {};

TEST_P(Body, CutAtLineBreaksDotStuffedBytesUnchanged) {
    WarningMessage message = standardMessage();
    message.body = GetParam().text;
    const std::string text = composeMessage(message);
    // The first blank line ends the headers; adding 4 skips its two line breaks, so that only the
    // body is compared.
    EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), GetParam().expectedLines);
}

// CR, LF and CRLF each count as one break, but LF followed by CR counts as two and leaves an empty
// line. A dot at the start of a line is doubled, because a line with a single dot ends the message
// in SMTP; a dot elsewhere stays. A text that already ends in a break gets no second one, and
// other bytes pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, Body,
    testing::Values(BodyCase{"one", "one\r\n"}, BodyCase{"a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
                    BodyCase{"a\r\n\r\nb\n\rc", "a\r\n\r\nb\r\n\r\nc\r\n"},
                    BodyCase{".dot\r\n..two\r\nmid.dle", "..dot\r\n...two\r\nmid.dle\r\n"},
                    BodyCase{".", "..\r\n"}, BodyCase{"last break\r\n", "last break\r\n"},
                    BodyCase{"-12 \xB0"
                             "C\t\x01",
                             "-12 \xB0"
                             "C\t\x01\r\n"}));

struct AddressCase {
    std::string address;
    bool usable;
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, NeedsAnAtAndAFullStopAnywhere) {
    EXPECT_EQ(addressUsable(GetParam().address), GetParam().usable);
    // Usable addresses stop here, since SendEmail() would go on to connect for them.
    if (GetParam().usable) return;
    // Nothing listens there: an attempt to connect would raise.
    SmtpServer server;
    server.host = "127.0.0.1";
    server.port = test::closedPort();
    WarningMessage message = standardMessage();
    message.recipientAddress = GetParam().address;
    EXPECT_NO_THROW(SendEmail(server, message));
}

// Only the presence of both characters counts, not their order or place, which is why ".@" passes.
INSTANTIATE_TEST_SUITE_P(Addresses, AddressTest,
                         testing::Values(AddressCase{"", false}, AddressCase{"alarm.lab", false},
                                         AddressCase{"alarm@lab", false},
                                         AddressCase{"al.arm@lab", true}, AddressCase{".@", true},
                                         AddressCase{"alarm@lab.example", true}));

struct InjectionCase {
    std::string recipient;
    std::string sender;
};

class Injection : public testing::TestWithParam<InjectionCase> {};

// The recipients in all cases contain an @ and a full stop, so SendEmail() does not return early
// as it does for an unusable address and the refusal itself is tested.
TEST_P(Injection, UnsafeAddressIsRefusedBeforeConnecting) {
    SmtpServer server;
    server.host = "127.0.0.1";
    server.port = test::closedPort();
    WarningMessage message = standardMessage();
    message.recipientAddress = GetParam().recipient;
    message.senderAddress = GetParam().sender;
    // Caught by hand because the type alone proves little: the text must name the address as the
    // reason, which a failed connection would not do.
    try {
        SendEmail(server, message);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("control character or an angle bracket"),
                  std::string::npos)
            << error.what();
    }
}

// Covers both addresses, with line breaks that would start a new SMTP command, a lone CR, other
// control characters including tab and 0x7F, and angle brackets, which would end or open the
// address in the command.
INSTANTIATE_TEST_SUITE_P(Addresses, Injection,
                         testing::Values(InjectionCase{"a@b.c>\r\nRCPT TO:<evil@x.y",
                                                       "m@lab.example"},
                                         InjectionCase{"a@b.c\nDATA", "m@lab.example"},
                                         InjectionCase{"a@b.c\r", "m@lab.example"},
                                         InjectionCase{"a\x01@b.c", "m@lab.example"},
                                         InjectionCase{"a\x7F@b.c", "m@lab.example"},
                                         InjectionCase{"<a@b.c", "m@lab.example"},
                                         InjectionCase{"a@b.c", "m@lab.example>"},
                                         InjectionCase{"a@b.c", "m@lab.example\r\nRSET"},
                                         InjectionCase{"a@b.c", "m\t@lab.example"}));

}  // namespace
}  // namespace pravolix::mail
