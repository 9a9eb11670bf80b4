// One connection to the panel's hand-over socket, without the toolkit: reads the frames of wx's socket IPC
// as the bytes arrive (in any pieces), holds no more than one frame's worth, and says what to answer.
// A second launch connects to the topic, pokes the path to open and requests whether it was taken.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class HandOverSession {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr const char* kTopic = "open-mix-file";
    static constexpr const char* kOpenItem = "open";
    static constexpr const char* kResultItem = "result";
    // A path longer than this is no path this system could open.
    static constexpr size_t kMaxPathBytes = 4096;
    // Longer names than any this exchange uses; a longer one, or data longer than a path, ends the
    // connection before any of it is read.
    static constexpr size_t kMaxNameBytes = 64;
    static constexpr size_t kMaxDataBytes = kMaxPathBytes;
    // A connection silent, or stuck within a frame, this long is dropped.
    static constexpr Clock::duration kSilenceLimit = std::chrono::seconds(5);

    // The frame codes of wx's socket IPC (one byte ahead of each frame).
    enum Code : uint8_t {
        kExecute = 1,
        kRequest = 2,
        kPoke = 3,
        kAdviseStart = 4,
        kAdviseRequest = 5,
        kAdvise = 6,
        kAdviseStop = 7,
        kRequestReply = 8,
        kFail = 9,
        kConnect = 10,
        kDisconnect = 11,
    };
    // wx's private data format, the only one a path is poked in.
    static constexpr uint8_t kPrivateFormat = 20;
    static constexpr char kTaken = '1';
    static constexpr char kRefused = '0';

    // Told the data of each poke of the open item in the private format; answers whether it would open it.
    // Called from Receive. Nothing is opened yet: see TakeReply.
    using Open = std::function<bool(std::string_view data)>;

    HandOverSession(Open open, Clock::time_point now);

    // Takes the bytes read from the socket at `now`. False once the connection is to end: the client
    // said goodbye, asked for another topic, broke the protocol or announced a length over its limit.
    // Whatever Reply() then holds is the last answer to send.
    bool Receive(std::string_view bytes, Clock::time_point now);
    // The answers owed so far, in order; taking them empties the store. `promised` (when given) gets the
    // data of the poke that an answer among them says is taken, else nothing. It is to be opened only once
    // these bytes are sent whole: a client that has given up can no longer be sent them, and has told its
    // user that the file was not opened.
    std::string TakeReply(std::optional<std::string>* promised = nullptr);
    // Whether the connection has been silent, or in the middle of a frame, past kSilenceLimit.
    bool Expired(Clock::time_point now) const;
    // Bytes held of a frame not yet whole; never more than the largest frame.
    size_t Held() const { return mHeld.size(); }

    // The largest frame a client may send: a poke with the longest name and data.
    static constexpr size_t kMaxFrameBytes = 1 + 4 + kMaxNameBytes + 1 + 4 + kMaxDataBytes;

    // The second launch's end. It sends the whole exchange at once (connect to the topic, poke the path,
    // request the result, goodbye), as wx's client sends it frame by frame.
    static std::string ClientFrames(std::string_view path);
    enum class Answer { kPending, kTaken, kRefused };
    // What the panel's bytes so far say: pending until the answer to the request is whole; refused for
    // anything but the topic agreed and the file taken.
    static Answer ReadAnswer(std::string_view bytes);

private:
    enum class Parse { kWhole, kPartial, kBroken };
    // Reads the frame at the front of `bytes` into the fields below; `used` is its length when whole.
    Parse Next(std::string_view bytes, size_t& used);
    bool Handle();

    Open mOpen;
    std::string mHeld;
    std::string mReply;
    bool mConnected = false;
    bool mClosed = false;
    std::optional<std::string> mTaken;      // the last poke's data, when it was taken
    std::optional<std::string> mPromised;   // what the answers owed say is taken
    Clock::time_point mLastFrame;

    // The frame just read.
    uint8_t mCode = 0;
    std::string_view mName;
    uint8_t mFormat = 0;
    std::string_view mData;
};
