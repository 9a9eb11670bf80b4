/*
 * Checks the repository's own include lines against doc/layers.txt, then checks the checker itself
 * on small trees written to a temporary folder. The tree tests share TreeGraph, which reads and
 * parses the real graph, so a malformed line in it fails both of them. The fixture tests first lay
 * out files with Write and then call Check, which parses a graph text and runs Violations over the
 * folder as it stands at that moment. The last test needs no files: it feeds ParseLayerGraph and
 * Cycles short texts that hold a circle or a bad line.
 */
#include "tests/layering/LayerCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A file that cannot be opened yields an empty string and no error, so callers have to notice the
// missing text themselves.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The graph is therefore
// returned even when some lines were malformed.
layering::LayerGraph TreeGraph()
{
    std::vector<std::string> errors;
    layering::LayerGraph graph =
        layering::ParseLayerGraph(ReadFile(fs::path(CORVANE_SOURCE_DIR) / "doc/layers.txt"), &errors);
    EXPECT_THAT(errors, IsEmpty());
    return graph;
}

TEST(Layering, TheSourceTreeIncludesOnlyDownTheGraph)
{
    const layering::LayerGraph graph = TreeGraph();
    // Stops here when the graph file was missing or empty, which ReadFile does not report.
    ASSERT_FALSE(graph.arrows.empty());
    const std::vector<std::string> violations = layering::Violations(CORVANE_SOURCE_DIR, graph);
    EXPECT_TRUE(violations.empty()) << Joined(violations);
}

TEST(Layering, TheGraphIsALayeringOfFoldersThatExist)
{
    const layering::LayerGraph graph = TreeGraph();
    EXPECT_THAT(layering::Cycles(graph), IsEmpty());
    for (const auto& [folder, arrows] : graph.arrows) {
        // A key with a star is a pattern and names no single folder, so only plain keys are looked
        // up on disk.
        if (folder.find('*') == std::string::npos) {
            EXPECT_TRUE(fs::is_directory(fs::path(CORVANE_SOURCE_DIR) / folder)) << folder;
        }
        for (const std::string& to : arrows) {
            // A target must be a key exactly as written, so a misspelt folder in an arrow is
            // caught here. "any" is exempt because it has no line of its own.
            if (to != "any") {
                EXPECT_TRUE(graph.arrows.count(to)) << folder << " names " << to << ", which has no line";
            }
        }
    }
}

// A small tree of its own, so the check is seen to catch each kind of wrong include.
class LayeringFixture : public ::testing::Test {
protected:
    LayeringFixture()
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal. The path is copied into mRoot before the array goes out of scope.
        char pattern[] = "/tmp/corvane-layering-XXXXXX";
        mRoot = ::mkdtemp(pattern);
    }
    ~LayeringFixture() override { fs::remove_all(mRoot); }

    // Creates missing parent folders and replaces an existing file. The temporary stream closes at
    // the end of its statement, so the text is on disk before Check reads the tree.
    void Write(const std::string& relative, const std::string& text)
    {
        fs::create_directories((mRoot / relative).parent_path());
        std::ofstream(mRoot / relative) << text;
    }

    // The graph text has to parse without errors. Paths in the result are relative to mRoot, as
    // the expected messages below show.
    std::vector<std::string> Check(const std::string& graphText)
    {
        std::vector<std::string> errors;
        const layering::LayerGraph graph = layering::ParseLayerGraph(graphText, &errors);
        EXPECT_THAT(errors, IsEmpty());
        return layering::Violations(mRoot.string(), graph);
    }

    fs::path mRoot;
};

const char* const kSmallGraph = R"(
low:
mid: low   # arrows followed down
left: mid
right: mid
top: left right
top/wx: top
tests/**: any
toolkit: */wx tests/*/gui
)";

TEST_F(LayeringFixture, IncludesDownTheArrowsPass)
{
    Write("low/Low.h", "#pragma once\n#include <vector>\n");
    // "Mid2.h" carries no folder and is found beside the including file.
    Write("mid/Mid.h", "#include \"low/Low.h\"\n#include \"Mid2.h\"\n");
    Write("mid/Mid2.h", "#pragma once\n");
    Write("top/Top.cpp", "#include \"low/Low.h\"\n#include \"left/Left.h\"\n#include \"right/Right.h\"\n");
    Write("left/Left.h", "#include \"mid/Mid.h\"\n");
    Write("right/Right.h", "");
    Write("top/wx/Window.cpp", "#include <wx/frame.h>\n#include \"top/Top.h\"\n");
    Write("top/Top.h", "");
    Write("tests/top/gui/WindowTest.cpp", "#include <wx/app.h>\n#include \"top/wx/Window.h\"\n");
    Write("top/wx/Window.h", "");
    // Marks build as a build folder. Without it build/generated/Wrong.cpp would be reported, since
    // the graph does not place that folder.
    Write("build/CMakeCache.txt", "");
    Write("build/generated/Wrong.cpp", "#include \"top/Top.h\"\n");
    Write(".hidden/Wrong.cpp", "#include \"top/Top.h\"\n");
    EXPECT_THAT(Check(kSmallGraph), IsEmpty());
}

// Runs one wrong file at a time against the same graph and compares the whole message, including
// the line number.
TEST_F(LayeringFixture, EachWrongIncludeIsNamedWithItsLine)
{
    struct Case {
        const char* file;
        const char* text;
        const char* why;
    };
    // An empty `why` means the file must pass. In the last case "top/wx/../../low/Low.h" comes
    // down to low/Low.h and "../Top.h" to top/Top.h, both of which top/wx may include.
    const Case cases[] = {
        {"low/Up.h", "#pragma once\n#include \"mid/Mid.h\"\n", "low/Up.h:2: #include \"mid/Mid.h\" (low may not include mid)"},
        {"left/Side.cpp", "#include \"right/Right.h\"\n", "left/Side.cpp:1: #include \"right/Right.h\" (left may not include right)"},
        {"mid/Window.cpp", "#include <wx/window.h>\n", "mid/Window.cpp:1: #include <wx/window.h> (a toolkit header outside the toolkit's folders)"},
        {"tests/top/Plain.cpp", "#include <wx/string.h>\n", "tests/top/Plain.cpp:1: #include <wx/string.h> (a toolkit header outside the toolkit's folders)"},
        {"newfolder/New.cpp", "#include \"low/Low.h\"\n", "newfolder/New.cpp:1: #include \"low/Low.h\" (the graph does not place newfolder)"},
        {"top/wx/Back.h", "#include \"top/wx/../../low/Low.h\"\n#include \"../Top.h\"\n", ""},
    };
    Write("low/Low.h", "");
    Write("mid/Mid.h", "");
    Write("right/Right.h", "");
    Write("top/Top.h", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file, c.text);
        const std::vector<std::string> violations = Check(kSmallGraph);
        if (*c.why) {
            EXPECT_THAT(violations, ElementsAre(c.why));
        } else {
            EXPECT_THAT(violations, IsEmpty());
        }
        // Takes the file away again, because ElementsAre accepts exactly one violation and the
        // next case would otherwise see this one too.
        fs::remove(mRoot / c.file);
    }
}

TEST(Layering, AGraphWithACircleOrABadLineIsRefused)
{
    std::vector<std::string> errors;
    const layering::LayerGraph circle = layering::ParseLayerGraph("a: b\nb: c\nc: a\n", &errors);
    EXPECT_THAT(errors, IsEmpty());
    EXPECT_THAT(layering::Cycles(circle), ElementsAre("a -> b -> c -> a"));

    layering::ParseLayerGraph("a: b\njust words\na: c\n", &errors);
    EXPECT_THAT(errors, ElementsAre(HasSubstr("line 2"), HasSubstr("line 3: a is placed twice")));
}

} // namespace
