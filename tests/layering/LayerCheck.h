// Reads the folders' allowed include graph and checks a source tree's #include lines against it.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

namespace layering {

struct LayerGraph {
    // Each folder's arrows as written: the folders it may include besides its own. A pattern ending
    // in "/**" stands for a folder and everything under it; "any" for every folder.
    std::map<std::string, std::vector<std::string>> arrows;
    // The folders that may include the toolkit's headers (patterns as for fnmatch with FNM_PATHNAME).
    std::vector<std::string> toolkit;
};

// Parses the graph's text; a malformed line is added to `errors` with its number.
LayerGraph ParseLayerGraph(const std::string& text, std::vector<std::string>* errors);

// The folders a folder may include, its own and those the arrows reach, followed down; empty when
// the graph does not place the folder. `any` is set for a folder that may include everything.
std::set<std::string> Reachable(const LayerGraph& graph, const std::string& folder, bool* any);

// Folders the arrows lead around in a circle, as "a -> b -> a"; a layering has none.
std::vector<std::string> Cycles(const LayerGraph& graph);

// Every include in the sources (.h, .cpp) under `root` that breaks the graph, as
// "path:line: text (why)". Build folders (with a CMakeCache.txt) and hidden folders are skipped.
std::vector<std::string> Violations(const std::string& root, const LayerGraph& graph);

} // namespace layering
