/*
 * Checks a source tree against a text graph that lists, for each folder, the folders it may
 * include. ParseLayerGraph turns the text into a LayerGraph, which the other functions read
 * without changing. Cycles looks for loops in the graph itself, while Violations walks the files
 * and asks Reachable what each file's folder may use, directly or through other folders. Folders
 * are written relative to the root with forward slashes, and findings come back as lines of text.
 */
#include "tests/layering/LayerCheck.h"

#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

constexpr const char* kAny = "any";
constexpr const char* kToolkitKey = "toolkit";
constexpr const char* kToolkitPrefix = "wx/";

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool Matches(const std::string& pattern, const std::string& folder)
{
    const std::string tree = "/**";
    if (pattern.size() > tree.size() && pattern.compare(pattern.size() - tree.size(), tree.size(), tree) == 0) {
        const std::string base = pattern.substr(0, pattern.size() - tree.size());
        return folder == base || folder.rfind(base + "/", 0) == 0;
    }
    return ::fnmatch(pattern.c_str(), folder.c_str(), FNM_PATHNAME) == 0;
}

// The rule that places a folder: its own line, else the longest "/**" pattern that covers it.
const std::vector<std::string>* RuleFor(const LayerGraph& graph, const std::string& folder)
{
    // An exact line wins over any pattern, however long. The result points into the graph, so it
    // must not outlive it, and it is null when nothing places the folder.
    auto exact = graph.arrows.find(folder);
    if (exact != graph.arrows.end())
        return &exact->second;
    const std::vector<std::string>* best = nullptr;
    size_t bestLength = 0;
    for (const auto& [pattern, arrows] : graph.arrows) {
        // The length must be strictly greater, so of two matching patterns of equal length the
        // first one met is kept.
        if (pattern.size() > bestLength && Matches(pattern, folder)) {
            best = &arrows;
            bestLength = pattern.size();
        }
    }
    return best;
}

bool IsSource(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp";
}

std::string FolderOf(const std::string& relative)
{
    // A file directly in the root has no slash and gives an empty folder, which the reports print
    // as a dot.
    const size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// The name in an #include line, between its quotes or angle brackets.
bool IncludedName(const std::string& line, std::string* name)
{
    // Blanks may stand before and after the hash sign, so "  #  include <a.h>" gives a.h. A line
    // that begins with comment signs fails here, and an include of a macro name fails at the test
    // for a quote or bracket.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return false;
    at = line.find_first_not_of(" \t", at + 1);
    const std::string directive = "include";
    if (at == std::string::npos || line.compare(at, directive.size(), directive) != 0)
        return false;
    at = line.find_first_not_of(" \t", at + directive.size());
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<'))
        return false;
    const size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    if (end == std::string::npos)
        return false;
    *name = line.substr(at + 1, end - at - 1);
    return true;
}

} // namespace

// Malformed lines are reported and skipped, so the graph still holds the rest. The error list may
// be null. Toolkit lines add to one list and may be repeated.
LayerGraph ParseLayerGraph(const std::string& text, std::vector<std::string>* errors)
{
    LayerGraph graph;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = line.substr(0, line.find('#'));
        if (Words(line).empty())
            continue;
        const size_t colon = line.find(':');
        const std::vector<std::string> head = Words(line.substr(0, colon));
        // The missing colon must be caught before the tail is taken: npos + 1 wraps to 0, and the
        // whole line would be read as the list of folders.
        if (colon == std::string::npos || head.size() != 1) {
            if (errors)
                errors->push_back("line " + std::to_string(number) + ": expected \"folder: folders...\"");
            continue;
        }
        std::vector<std::string> tail = Words(line.substr(colon + 1));
        if (head[0] == kToolkitKey) {
            graph.toolkit.insert(graph.toolkit.end(), tail.begin(), tail.end());
        } else if (!graph.arrows.emplace(head[0], std::move(tail)).second && errors) {
            // The first placement stays in force. The test for an error list comes after the
            // insertion, so lines are stored even when the caller passes none.
            errors->push_back("line " + std::to_string(number) + ": " + head[0] + " is placed twice");
        }
    }
    return graph;
}

// The result includes the starting folder itself if the graph places it. With "a: b" and "b: c",
// starting from a gives a, b and c. An "any" on the way sets the flag and is not added as a
// folder.
std::set<std::string> Reachable(const LayerGraph& graph, const std::string& folder, bool* any)
{
    std::set<std::string> reached;
    if (any)
        *any = false;
    std::vector<std::string> todo{folder};
    while (!todo.empty()) {
        const std::string next = todo.back();
        todo.pop_back();
        if (next == kAny) {
            if (any)
                *any = true;
            continue;
        }
        const std::vector<std::string>* arrows = RuleFor(graph, next);
        // Names without a rule stay out of the set. A folder already in it is not followed again,
        // which ends the loop when the graph has a cycle.
        if (!arrows || !reached.insert(next).second)
            continue;
        todo.insert(todo.end(), arrows->begin(), arrows->end());
    }
    return reached;
}

std::vector<std::string> Cycles(const LayerGraph& graph)
{
    std::vector<std::string> cycles;
    std::map<std::string, int> state;   // 1 on the current path, 2 done
    std::vector<std::string> path;
    // A std::function is used because the lambda has to call itself.
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        auto rule = graph.arrows.find(folder);
        if (rule != graph.arrows.end()) {
            for (const std::string& next : rule->second) {
                if (next == kAny || next == folder)
                    continue;
                // A folder still on the path closes a loop. With the path a, b, c and an arrow
                // from c to b, the text starts at b and reads "b -> c -> b", without a.
                if (state[next] == 1) {
                    std::string text;
                    auto start = std::find(path.begin(), path.end(), next);
                    for (auto it = start; it != path.end(); ++it)
                        text += *it + " -> ";
                    cycles.push_back(text + next);
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& entry : graph.arrows) {
        if (state[entry.first] == 0)
            visit(entry.first);
    }
    return cycles;
}

std::vector<std::string> Violations(const std::string& root, const LayerGraph& graph)
{
    std::vector<std::string> found;
    const fs::path base(root);
    auto it = fs::recursive_directory_iterator(base);
    for (; it != fs::recursive_directory_iterator(); ++it) {
        const fs::path path = it->path();
        if (it->is_directory()) {
            // Hidden folders and CMake build trees are not entered, so generated sources are not
            // checked.
            if (path.filename().string().rfind('.', 0) == 0 || fs::exists(path / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !IsSource(path))
            continue;
        const std::string relative = fs::relative(path, base).generic_string();
        const std::string folder = FolderOf(relative);
        bool any = false;
        const std::set<std::string> allowed = Reachable(graph, folder, &any);
        bool toolkit = false;
        for (const std::string& pattern : graph.toolkit)
            toolkit = toolkit || Matches(pattern, folder);

        std::ifstream in(path);
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            std::string target;
            if (!IncludedName(line, &target))
                continue;
            const std::string where = relative + ":" + std::to_string(number) + ": " + line;
            // An empty set means that the graph has no rule for this folder. One report at the
            // file's first include is enough, so the rest of the file is passed over.
            if (allowed.empty() && !any) {
                found.push_back(where + " (the graph does not place " + (folder.empty() ? "." : folder) + ")");
                break;
            }
            // This comes before the folder test, so even a folder that may include "any" needs a
            // toolkit pattern of its own.
            if (target.rfind(kToolkitPrefix, 0) == 0) {
                if (!toolkit)
                    found.push_back(where + " (a toolkit header outside the toolkit's folders)");
                continue;
            }
            // A project header is named from the root, or from the including file's folder.
            std::string included;
            // The file's own folder is tried before the root. Normalising turns
            // "controls/../model/a.h" into "model/a.h"; without it the folder would be
            // "controls/../model" and match no name in the set.
            if (fs::is_regular_file(path.parent_path() / target))
                included = FolderOf((fs::path(folder) / target).lexically_normal().generic_string());
            else if (fs::is_regular_file(base / target))
                included = FolderOf(fs::path(target).lexically_normal().generic_string());
            else
                continue;   // a system or package header
            // Includes within one folder pass because Reachable lists the folder itself.
            if (!any && !allowed.count(included))
                found.push_back(where + " (" + (folder.empty() ? "." : folder) + " may not include " + included + ")");
        }
    }
    return found;
}

} // namespace layering
