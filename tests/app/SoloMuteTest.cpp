#include "app/SoloMute.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Parameters in a map; the handler's re-dispatch runs the logic again, as the controller does.
class FakeTarget : public SoloMuteTarget {
public:
    float GetParameter(int index) override { return values[index]; }
    void SetParameter(int index, float normalised) override { values[index] = normalised; }
    void SetUnitMute(bool on) override { unitMutes.push_back(on); }
    void Redispatch(int index, bool wasOn) override
    {
        redispatched.push_back(index);
        Changed(index, wasOn);
    }

    // A user's edit of a solo or mute; the same value again is reported as well.
    void Edit(int index, float value)
    {
        const bool wasOn = values[index] != 0.0f;
        values[index] = value;
        Changed(index, wasOn);
    }
    void Changed(int index, bool wasOn)
    {
        int member = 0;
        bool isSolo = false;
        const SoloGroup* group = SoloMute::Find(index, &member, &isSolo);
        ASSERT_NE(group, nullptr);
        std::span<bool> saved = group == &kOutputSoloGroup ? std::span<bool>(savedOutputs) : std::span<bool>(savedInputs);
        if (isSolo)
            SoloMute::SoloChanged(*group, member, wasOn, saved, *this);
        else
            SoloMute::MuteChanged(*group, member, *this);
    }

    // The group's mutes as a string of 0 and 1, member 0 first.
    std::string Mutes(const SoloGroup& group)
    {
        std::string text;
        for (int i = 0; i < group.count; ++i)
            text += values[group.firstMute + i] > 0.0f ? '1' : '0';
        return text;
    }
    std::string Solos(const SoloGroup& group)
    {
        std::string text;
        for (int i = 0; i < group.count; ++i)
            text += values[group.firstSolo + i] != 0.0f ? '1' : '0';
        return text;
    }

    std::map<int, float> values;
    std::vector<bool> unitMutes;
    std::vector<int> redispatched;
    std::array<bool, 4> savedOutputs{};
    std::array<bool, 26> savedInputs{};
};

constexpr int kInputSolo = 78;
constexpr int kInputMute = 104;
constexpr int kOutputSolo = 8;
constexpr int kOutputMute = 12;

} // namespace

TEST(SoloMuteTest, IndicesBelongToTheirGroups)
{
    struct Case {
        int index;
        const SoloGroup* group;
        int member;
        bool solo;
    };
    for (const Case& c : {Case{8, &kOutputSoloGroup, 0, true}, Case{11, &kOutputSoloGroup, 3, true},
                          Case{12, &kOutputSoloGroup, 0, false}, Case{15, &kOutputSoloGroup, 3, false},
                          Case{78, &kInputSoloGroup, 0, true}, Case{103, &kInputSoloGroup, 25, true},
                          Case{104, &kInputSoloGroup, 0, false}, Case{129, &kInputSoloGroup, 25, false},
                          Case{7, nullptr, 0, false}, Case{16, nullptr, 0, false}, Case{77, nullptr, 0, false},
                          Case{130, nullptr, 0, false}}) {
        SCOPED_TRACE(c.index);
        int member = -1;
        bool solo = false;
        EXPECT_EQ(SoloMute::Find(c.index, &member, &solo), c.group);
        if (c.group) {
            EXPECT_EQ(member, c.member);
            EXPECT_EQ(solo, c.solo);
        }
    }
}

TEST(SoloMuteTest, InputSolosSaveMuteAndRestoreTheGroup)
{
    FakeTarget t;
    t.values[kInputMute + 2] = 1.0f;   // input 3 muted before any solo
    t.values[kInputMute + 20] = 1.0f;

    // Each step: an edit, then the mutes and solos expected afterwards.
    struct Step {
        int index;
        float value;
        const char* mutes;
        const char* solos;
    };
    const Step steps[] = {
        {kInputSolo + 0, 1.0f, "01111111111111111111111111", "10000000000000000000000000"},
        {kInputSolo + 1, 1.0f, "00111111111111111111111111", "11000000000000000000000000"},
        {kInputSolo + 0, 0.0f, "10111111111111111111111111", "01000000000000000000000000"},
        {kInputSolo + 1, 0.0f, "00100000000000000000100000", "00000000000000000000000000"},
        {kInputSolo + 2, 1.0f, "11011111111111111111111111", "00100000000000000000000000"},
        {kInputSolo + 2, 0.0f, "00100000000000000000100000", "00000000000000000000000000"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        SCOPED_TRACE(s.value);
        t.Edit(s.index, s.value);
        EXPECT_EQ(t.Mutes(kInputSoloGroup), s.mutes);
        EXPECT_EQ(t.Solos(kInputSoloGroup), s.solos);
    }
    EXPECT_TRUE(t.unitMutes.empty());   // inputs never touch the unit's mute button
    EXPECT_EQ(t.Mutes(kOutputSoloGroup), "0000");
}

TEST(SoloMuteTest, MuteChangesWhileSolosAreOnBecomeSoloChanges)
{
    FakeTarget t;
    t.Edit(kInputSolo + 0, 1.0f);

    // Unmuting input 5 joins it to the soloed set; nothing else changes.
    t.Edit(kInputMute + 4, 0.0f);
    EXPECT_EQ(t.Solos(kInputSoloGroup), "10001000000000000000000000");
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "01110111111111111111111111");
    EXPECT_TRUE(t.redispatched.empty());

    // Muting input 5 clears its solo through a re-dispatch: other solos remain, so it is muted.
    t.Edit(kInputMute + 4, 1.0f);
    EXPECT_EQ(t.Solos(kInputSoloGroup), "10000000000000000000000000");
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "01111111111111111111111111");

    // Muting the last soloed input restores the saved mutes, and it ends muted all the same.
    t.Edit(kInputMute + 0, 1.0f);
    EXPECT_EQ(t.Solos(kInputSoloGroup), "00000000000000000000000000");
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "10000000000000000000000000");
    EXPECT_THAT(t.redispatched, ::testing::ElementsAre(kInputSolo + 4, kInputSolo + 0));
}

TEST(SoloMuteTest, MutesWithoutSolosStayPlainMutes)
{
    FakeTarget t;
    t.Edit(kInputMute + 3, 1.0f);
    t.Edit(kInputMute + 3, 0.0f);
    t.Edit(kInputMute + 7, 1.0f);
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "00000001000000000000000000");
    EXPECT_EQ(t.Solos(kInputSoloGroup), "00000000000000000000000000");
    EXPECT_TRUE(t.redispatched.empty());
}

TEST(SoloMuteTest, OutputOneTwoMuteIsMirroredToTheUnit)
{
    FakeTarget t;
    t.values[kOutputMute + 3] = 1.0f;

    t.Edit(kOutputSolo + 1, 1.0f);   // solo 3+4
    EXPECT_EQ(t.Mutes(kOutputSoloGroup), "1011");
    EXPECT_THAT(t.unitMutes, ::testing::ElementsAre(true));

    t.Edit(kOutputSolo + 1, 0.0f);   // restores 1+2 to unmuted: the unit hears it
    EXPECT_EQ(t.Mutes(kOutputSoloGroup), "0001");
    EXPECT_THAT(t.unitMutes, ::testing::ElementsAre(true, false));
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "00000000000000000000000000");

    // A mute of 1+2 goes to the unit first; with no solo on, that is all.
    t.unitMutes.clear();
    t.Edit(kOutputMute + 0, 1.0f);
    EXPECT_THAT(t.unitMutes, ::testing::ElementsAre(true));

    // Soloing 1+2 unmutes it (mirrored); muting it again while soloed: the unit hears the mute, then the
    // restore of the saved mutes (1+2 was muted), and the final set is not mirrored.
    t.unitMutes.clear();
    t.Edit(kOutputSolo + 0, 1.0f);
    t.Edit(kOutputMute + 0, 1.0f);
    EXPECT_EQ(t.Mutes(kOutputSoloGroup), "1001");
    EXPECT_THAT(t.unitMutes, ::testing::ElementsAre(false, true, true));
}

TEST(SoloMuteTest, ANaNSoloCountsAsOnButIsNotExactlyOff)
{
    FakeTarget t;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    t.values[kInputSolo + 9] = nan;    // another solo "on" that is not a number
    t.values[kInputMute + 9] = 1.0f;
    t.Edit(kInputSolo + 0, 1.0f);
    // Others are on, so nothing was saved; input 10 (soloed, NaN) keeps its mute.
    EXPECT_EQ(t.Mutes(kInputSoloGroup), "01111111111111111111111111");
    EXPECT_EQ(t.savedInputs[9], false);
}

TEST(SoloMuteTest, OnlyASoloThatReallyChangesSavesOrRestoresTheMutes)
{
    // Each case: plain mutes, the edits made, then the mutes and the saved mutes expected.
    struct Edit {
        int index;
        float value;
        bool direct = false;   // set without the logic hearing of it
    };
    struct Case {
        const char* name;
        std::vector<int> muted;
        std::vector<Edit> edits;
        const char* mutes;
        const char* saved;
    };
    const Case cases[] = {
        {"a solo that was off reported off again keeps the plain mutes",
         {2, 8},
         {{kInputSolo + 20, 0.0f}, {kInputSolo + 0, 0.0f}},
         "00100000100000000000000000",
         "00000000000000000000000000"},
        {"a solo that was on reported on again keeps the first save",
         {2},
         {{kInputSolo + 0, 1.0f}, {kInputSolo + 0, 1.0f}, {kInputSolo + 0, 0.0f}},
         "00100000000000000000000000",
         "00100000000000000000000000"},
        {"a solo that came on without the logic (a loaded file) and is switched off restores the last save",
         {2},
         {{kInputSolo + 0, 1.0f}, {kInputSolo + 0, 0.0f}, {kInputMute + 4, 1.0f}, {kInputSolo + 3, 1.0f, true},
          {kInputSolo + 3, 0.0f}},
         "00100000000000000000000000",
         "00100000000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTarget t;
        for (int input : c.muted)
            t.values[kInputMute + input] = 1.0f;
        for (const Edit& e : c.edits) {
            if (e.direct)
                t.values[e.index] = e.value;
            else
                t.Edit(e.index, e.value);
        }
        EXPECT_EQ(t.Mutes(kInputSoloGroup), c.mutes);
        std::string saved;
        for (bool s : t.savedInputs)
            saved += s ? '1' : '0';
        EXPECT_EQ(saved, c.saved);
    }
}

TEST(SoloMuteTest, AnOutputSoloReportedOffWhileOffLeavesTheUnitsMuteAlone)
{
    FakeTarget t;
    t.values[kOutputMute + 0] = 1.0f;
    t.Edit(kOutputSolo + 2, 0.0f);
    EXPECT_EQ(t.Mutes(kOutputSoloGroup), "1000");
    EXPECT_TRUE(t.unitMutes.empty());
}
