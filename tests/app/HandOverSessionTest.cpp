// The hand-over socket's frames, read without the toolkit. The byte strings here were recorded between
// wx 3.2's own wxClient and wxServer over a Unix-domain socket (a proxy logged both directions), so the
// session is held against what the real peers send and answer, not against its own reading of them.
#include "app/HandOverSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = HandOverSession::Clock;
using std::chrono::seconds;

// Hex as the proxy logged it.
std::string Bytes(const char* hex)
{
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        out += char(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

// wxClient: MakeConnection("open-mix-file"), Poke("open", "/a/b", private), Request("result", private),
// Request("none", private), Execute("abc", private), Request("result", private), Disconnect().
const char* const kClientFrames[] = {
    "0a0d0000006f70656e2d6d69782d66696c65",
    "03040000006f70656e14040000002f612f62",
    "0206000000726573756c7414",
    "02040000006e6f6e6514",
    "011403000000616263",
    "0206000000726573756c7414",
    "0b",
};
// wxServer's answers to them: connected, the request's one byte, a failed request, the same byte again.
const char* const kServerAnswers = "0a" "080100000031" "09" "080100000031";

struct Fixture {
    Clock::time_point now{};
    std::vector<std::string> opened;
    bool take = true;
    HandOverSession session{[this](std::string_view data) {
                                opened.emplace_back(data);
                                return take;
                            },
                            now};
};

TEST(HandOverSessionTest, AnswersARealClientAsWxsOwnServerDoesWhateverPiecesTheBytesComeIn)
{
    std::string all;
    for (const char* frame : kClientFrames)
        all += Bytes(frame);
    for (size_t piece : {all.size(), size_t(1), size_t(3), size_t(7)}) {
        SCOPED_TRACE(piece);
        Fixture f;
        std::string answers;
        bool open = true;
        for (size_t at = 0; at < all.size(); at += piece) {
            EXPECT_TRUE(open) << "ended before byte " << at;
            open = f.session.Receive(std::string_view(all).substr(at, piece), f.now);
            answers += f.session.TakeReply();
        }
        EXPECT_FALSE(open) << "the goodbye ends the connection";
        EXPECT_EQ(answers, Bytes(kServerAnswers));
        EXPECT_EQ(f.opened, std::vector<std::string>{"/a/b"});
        EXPECT_EQ(f.session.Held(), 0u);
    }
}

TEST(HandOverSessionTest, TheSecondLaunchSendsWhatWxsOwnClientSent)
{
    // Connect, poke, request, goodbye: frames 0, 1, 2 and 6 of the recording.
    EXPECT_EQ(HandOverSession::ClientFrames("/a/b"),
              Bytes(kClientFrames[0]) + Bytes(kClientFrames[1]) + Bytes(kClientFrames[2]) + Bytes(kClientFrames[6]));
}

TEST(HandOverSessionTest, TheSecondLaunchReadsTheAnswerAsItArrives)
{
    using Answer = HandOverSession::Answer;
    struct Case {
        const char* hex;
        Answer answer;
    };
    const Case cases[] = {
        {"", Answer::kPending},
        {"0a", Answer::kPending},                 // connected, the reply not yet there
        {"0a08", Answer::kPending},
        {"0a0801000000", Answer::kPending},
        {"0a080100000031", Answer::kTaken},       // wxServer's answers, as recorded
        {"0a08010000003100", Answer::kTaken},     // what follows the answer is not read
        {"0a080100000030", Answer::kRefused},     // the panel dropped the path
        {"09", Answer::kRefused},                 // the topic refused
        {"0a09", Answer::kRefused},               // the request failed
        {"0a08020000003131", Answer::kRefused},   // no one-byte answer
        {"0a08ffffffff", Answer::kRefused},       // a length no answer has
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(HandOverSession::ReadAnswer(Bytes(c.hex)), c.answer);
    }
}

TEST(HandOverSessionTest, AWrongTopicIsRefusedAndEndsTheConnection)
{
    Fixture f;
    // wxClient's MakeConnection("another"); wxServer answered 09 and closed.
    EXPECT_FALSE(f.session.Receive(Bytes("0a07000000616e6f74686572"), f.now));
    EXPECT_EQ(f.session.TakeReply(), Bytes("09"));
    EXPECT_FALSE(f.session.Receive(Bytes(kClientFrames[0]), f.now)) << "nothing is heard after the end";
}

TEST(HandOverSessionTest, ALengthOverItsLimitEndsTheConnectionBeforeAnyOfItIsRead)
{
    const std::string connect = Bytes(kClientFrames[0]);
    struct Case {
        const char* name;
        bool connectFirst;
        std::string frame;
    };
    const Case cases[] = {
        {"a topic of 0xFFFFFFF0 bytes", false, Bytes("0af0ffffff")},
        {"a topic of 65 bytes", false, Bytes("0a41000000")},
        {"a poke's item of 0x7FFFFFFF bytes", true, Bytes("03ffffff7f")},
        {"a request's item of 65 bytes", true, Bytes("0241000000")},
        {"a poke's data of 4097 bytes", true, Bytes("03040000006f70656e14") + Bytes("01100000")},
        {"a command's data of 0xFFFFFFFF bytes", true, Bytes("0114ffffffff")},
        {"an advice's item of 0x80000000 bytes", true, Bytes("0400000080")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.connectFirst) {
            ASSERT_TRUE(f.session.Receive(connect, f.now));
            f.session.TakeReply();
        }
        EXPECT_FALSE(f.session.Receive(c.frame, f.now));
        EXPECT_EQ(f.session.Held(), 0u);
        EXPECT_EQ(f.session.TakeReply(), "");
        EXPECT_TRUE(f.opened.empty());
    }
}

TEST(HandOverSessionTest, TheLongestPathIsWaitedForAndTaken)
{
    Fixture f;
    ASSERT_TRUE(f.session.Receive(Bytes(kClientFrames[0]), f.now));
    const std::string path = "/" + std::string(HandOverSession::kMaxPathBytes - 1, 'a');
    const std::string poke = Bytes("03040000006f70656e14") + Bytes("00100000") + path;
    ASSERT_TRUE(f.session.Receive(poke.substr(0, 100), f.now));
    EXPECT_EQ(f.session.Held(), 100u);
    ASSERT_TRUE(f.session.Receive(poke.substr(100), f.now));
    EXPECT_EQ(f.opened, std::vector<std::string>{path});
}

TEST(HandOverSessionTest, FramesOutsideTheExchangeAreRefusedOrEndIt)
{
    const std::string connect = Bytes(kClientFrames[0]);
    struct Case {
        const char* name;
        bool connectFirst;
        std::string frame;
        bool open;
        std::string answer;
    };
    const Case cases[] = {
        {"a poke before any topic", false, Bytes(kClientFrames[1]), false, ""},
        {"a goodbye before any topic", false, Bytes("0b"), false, ""},
        {"a second connect", true, connect, false, ""},
        {"an answer sent to the panel", true, Bytes("080100000031"), false, ""},
        {"advice flowing the wrong way", true, Bytes("06040000006f70656e14010000003f"), false, ""},
        {"a code wx has not", true, Bytes("0c"), false, ""},
        {"a code of zero", true, Bytes("00"), false, ""},
        {"asking for advice", true, Bytes("0406000000726573756c74"), true, Bytes("09")},
        {"ending advice", true, Bytes("0706000000726573756c74"), true, Bytes("09")},
        {"the result as text", true, Bytes("0206000000726573756c7401"), true, Bytes("09")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (c.connectFirst) {
            ASSERT_TRUE(f.session.Receive(connect, f.now));
            f.session.TakeReply();
        }
        EXPECT_EQ(f.session.Receive(c.frame, f.now), c.open);
        EXPECT_EQ(f.session.TakeReply(), c.answer);
        EXPECT_TRUE(f.opened.empty());
    }
}

TEST(HandOverSessionTest, OnlyAPokeOfTheOpenItemInThePrivateFormatReachesTheOpener)
{
    const std::string request = Bytes(kClientFrames[2]);
    struct Case {
        const char* name;
        std::string poke;
        bool take;
        bool reaches;
        char result;
    };
    const Case cases[] = {
        {"taken", Bytes(kClientFrames[1]), true, true, '1'},
        {"refused by the opener", Bytes(kClientFrames[1]), false, true, '0'},
        {"as UTF-8 text", Bytes("03040000006f70656e11040000002f612f62"), true, false, '0'},
        {"under another item", Bytes("03040000006c6f616414040000002f612f62"), true, false, '0'},
        {"as a command", Bytes("011404000000") + "/a/b", true, false, '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.take = c.take;
        ASSERT_TRUE(f.session.Receive(Bytes(kClientFrames[0]) + c.poke + request, f.now));
        EXPECT_EQ(f.opened.size(), c.reaches ? 1u : 0u);
        EXPECT_EQ(f.session.TakeReply(), Bytes("0a0801000000") + std::string(1, c.result));
    }
}

TEST(HandOverSessionTest, AConnectionSilentOrStuckWithinAFrameExpires)
{
    const seconds limit = std::chrono::duration_cast<seconds>(HandOverSession::kSilenceLimit);
    {
        Fixture silent;
        EXPECT_FALSE(silent.session.Expired(silent.now + limit - seconds(1)));
        EXPECT_TRUE(silent.session.Expired(silent.now + limit));
    }
    {
        // Bytes that never make a whole frame keep no connection alive.
        Fixture half;
        const std::string connect = Bytes(kClientFrames[0]);
        for (size_t at = 0; at + 1 < connect.size(); ++at)
            ASSERT_TRUE(half.session.Receive(connect.substr(at, 1), half.now + seconds(at % 4)));
        EXPECT_TRUE(half.session.Expired(half.now + limit));
    }
    {
        Fixture talking;
        ASSERT_TRUE(talking.session.Receive(Bytes(kClientFrames[0]), talking.now + seconds(4)));
        EXPECT_FALSE(talking.session.Expired(talking.now + limit)) << "a whole frame starts the wait again";
        EXPECT_TRUE(talking.session.Expired(talking.now + seconds(4) + limit));
    }
}

// The file a reply promises to open: the last poke taken, once a request's answer says so, given out with
// the bytes of that answer and only then.
TEST(HandOverSessionTest, AFileIsPromisedOnlyWithTheAnswerThatSaysItIsTaken)
{
    Fixture f;
    std::optional<std::string> promised;
    ASSERT_TRUE(f.session.Receive(Bytes(kClientFrames[0]) + Bytes(kClientFrames[1]), f.now));
    EXPECT_EQ(f.session.TakeReply(&promised), Bytes("0a"));
    EXPECT_EQ(promised, std::nullopt) << "taken, but the client has not been told";

    ASSERT_TRUE(f.session.Receive(Bytes(kClientFrames[2]), f.now));
    EXPECT_EQ(f.session.TakeReply(&promised), Bytes("080100000031"));
    EXPECT_EQ(promised, "/a/b");
    f.session.TakeReply(&promised);
    EXPECT_EQ(promised, std::nullopt) << "given out once";

    // A refused poke, then the request: the answer refuses, and nothing is promised, not even the path
    // taken before it.
    f.take = false;
    ASSERT_TRUE(f.session.Receive(Bytes(kClientFrames[1]) + Bytes(kClientFrames[2]), f.now));
    EXPECT_EQ(f.session.TakeReply(&promised), Bytes("080100000030"));
    EXPECT_EQ(promised, std::nullopt);
}

} // namespace
