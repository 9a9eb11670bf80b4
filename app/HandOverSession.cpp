/*
 * Speaks both sides of the exchange in which a second launch hands a mix file's path to the
 * running panel; it works on bytes alone and leaves sending them to its caller. On the panel's
 * side Receive collects bytes in mHeld, Next cuts one frame off them, Handle acts on it and adds
 * to mReply, and TakeReply fetches the answer. On the other side ClientFrames builds the whole
 * request and ReadAnswer judges what came back.
 */
#include "app/HandOverSession.h"

#include <utility>

namespace {

constexpr size_t kLengthBytes = 4;

// Walks a frame held so far; every read says whether the bytes are there yet.
class FrameReader {
public:
    explicit FrameReader(std::string_view bytes) : mBytes(bytes) {}

    bool Byte(uint8_t& value)
    {
        if (mBytes.size() - mPos < 1)
            return false;
        value = static_cast<uint8_t>(mBytes[mPos++]);
        return true;
    }
    // A length word (little-endian, as wx's data streams write it) and the bytes it counts. A length over
    // `limit` breaks the frame as soon as its word is there: nothing of it is waited for.
    bool Block(size_t limit, std::string_view& block, bool& broken)
    {
        if (mBytes.size() - mPos < kLengthBytes)
            return false;
        uint32_t length = 0;
        // The lowest byte comes first: 05 01 00 00 is 5 + 256 = 261.
        for (size_t i = 0; i < kLengthBytes; ++i)
            length |= uint32_t(static_cast<uint8_t>(mBytes[mPos + i])) << (8 * i);
        if (length > limit) {
            broken = true;
            return false;
        }
        // Subtracting cannot wrap, as the length word is known to be there, whereas adding length
        // to a position might.
        if (mBytes.size() - mPos - kLengthBytes < length)
            return false;
        block = mBytes.substr(mPos + kLengthBytes, length);
        mPos += kLengthBytes + length;
        return true;
    }
    size_t Used() const { return mPos; }

private:
    std::string_view mBytes;
    size_t mPos = 0;
};

} // namespace

HandOverSession::HandOverSession(Open open, Clock::time_point now) : mOpen(std::move(open)), mLastFrame(now) {}

// Parses from the frame's first byte on every call, so a partial frame is simply read again once
// more bytes are held. mName and mData are views into those bytes, not copies, and used is set for
// a whole frame only.
HandOverSession::Parse HandOverSession::Next(std::string_view bytes, size_t& used)
{
    FrameReader frame(bytes);
    bool broken = false;
    mName = std::string_view();
    mData = std::string_view();
    mFormat = 0;
    if (!frame.Byte(mCode))
        return Parse::kPartial;
    bool whole = false;
    switch (mCode) {
    case kConnect:
    case kAdviseStart:
    case kAdviseStop:
        whole = frame.Block(kMaxNameBytes, mName, broken);
        break;
    case kRequest:
        whole = frame.Block(kMaxNameBytes, mName, broken) && frame.Byte(mFormat);
        break;
    case kPoke:
        whole = frame.Block(kMaxNameBytes, mName, broken) && frame.Byte(mFormat) &&
                frame.Block(kMaxDataBytes, mData, broken);
        break;
    case kExecute:
        whole = frame.Byte(mFormat) && frame.Block(kMaxDataBytes, mData, broken);
        break;
    case kDisconnect:
        whole = true;
        break;
    default:
        // Answers and advice flow from the panel, never to it; anything else is no frame at all.
        return Parse::kBroken;
    }
    // Asked before whole, which is false for an overlong block too; that frame would otherwise be
    // waited for.
    if (broken)
        return Parse::kBroken;
    if (!whole)
        return Parse::kPartial;
    used = frame.Used();
    return Parse::kWhole;
}

bool HandOverSession::Handle()
{
    if (!mConnected) {
        // Until a topic is agreed nothing else is heard; a wrong one is refused and the connection ends,
        // as wx's own server does.
        if (mCode != kConnect)
            return false;
        if (mName != kTopic) {
            mReply += char(kFail);
            return false;
        }
        mConnected = true;
        mReply += char(kConnect);
        return true;
    }
    switch (mCode) {
    case kPoke:
        // Forgets the last poke's success first, so that a refused poke is not reported as taken.
        // The poke itself gets no reply: the sender learns the outcome from its request.
        mTaken.reset();
        if (mName == kOpenItem && mFormat == kPrivateFormat && mOpen && mOpen(mData))
            mTaken = std::string(mData);
        return true;
    case kRequest:
        if (mName != kResultItem || mFormat != kPrivateFormat) {
            mReply += char(kFail);
            return true;
        }
        mReply += char(kRequestReply);
        // The length is given because the literal holds zero bytes, at which a plain C string
        // would end. The word says that one byte follows.
        mReply += std::string_view("\x01\x00\x00\x00", kLengthBytes);
        mReply += mTaken ? kTaken : kRefused;
        if (mTaken)
            mPromised = mTaken;
        return true;
    case kExecute:
        // Commands are no part of the exchange.
        return true;
    case kAdviseStart:
    case kAdviseStop:
        mReply += char(kFail);
        return true;
    default:
        // A goodbye, or a second connect on a connection already agreed.
        return false;
    }
}

// Handles every whole frame held and keeps the rest for the next call. False means the connection
// is over, which an ordinary goodbye brings about as well as a broken frame; replies added before
// that stay in mReply for TakeReply.
bool HandOverSession::Receive(std::string_view bytes, Clock::time_point now)
{
    if (mClosed)
        return false;
    mHeld.append(bytes);
    size_t done = 0;
    while (true) {
        size_t used = 0;
        const Parse parse = Next(std::string_view(mHeld).substr(done), used);
        if (parse == Parse::kPartial)
            break;
        if (parse == Parse::kBroken || !Handle()) {
            mClosed = true;
            mHeld.clear();
            return false;
        }
        // Only whole frames count, so bytes trickling in without completing one do not put off
        // Expired.
        mLastFrame = now;
        done += used;
    }
    // Erased after the loop, not inside it, since the views that Handle reads point into mHeld.
    mHeld.erase(0, done);
    return true;
}

namespace {

void AppendBlock(std::string& out, std::string_view block)
{
    const auto length = static_cast<uint32_t>(block.size());
    for (size_t i = 0; i < kLengthBytes; ++i)
        out += char((length >> (8 * i)) & 0xFF);
    out.append(block);
}

} // namespace

// Everything goes out in one piece, without waiting for replies in between. Of the four frames
// only the connect and the request are answered when all goes well, and ReadAnswer expects just
// these two.
std::string HandOverSession::ClientFrames(std::string_view path)
{
    std::string out;
    out += char(kConnect);
    AppendBlock(out, kTopic);
    out += char(kPoke);
    AppendBlock(out, kOpenItem);
    out += char(kPrivateFormat);
    AppendBlock(out, path);
    out += char(kRequest);
    AppendBlock(out, kResultItem);
    out += char(kPrivateFormat);
    out += char(kDisconnect);
    return out;
}

// Reads from the start each time, so it needs all the bytes received so far. A full answer is 7
// bytes: the connect code, the reply code, a length word of 4 and the result.
HandOverSession::Answer HandOverSession::ReadAnswer(std::string_view bytes)
{
    FrameReader frame(bytes);
    uint8_t code = 0;
    if (!frame.Byte(code))
        return Answer::kPending;
    if (code != kConnect)
        return Answer::kRefused;
    if (!frame.Byte(code))
        return Answer::kPending;
    if (code != kRequestReply)
        return Answer::kRefused;
    std::string_view data;
    bool broken = false;
    if (!frame.Block(kMaxDataBytes, data, broken))
        return broken ? Answer::kRefused : Answer::kPending;
    return data.size() == 1 && data[0] == kTaken ? Answer::kTaken : Answer::kRefused;
}

std::string HandOverSession::TakeReply(std::optional<std::string>* promised)
{
    if (promised)
        *promised = std::move(mPromised);
    // Moving from an optional leaves it engaged, so without this the same promise would be handed
    // out again.
    mPromised.reset();
    return std::exchange(mReply, std::string());
}

bool HandOverSession::Expired(Clock::time_point now) const
{
    return now - mLastFrame >= kSilenceLimit;
}
