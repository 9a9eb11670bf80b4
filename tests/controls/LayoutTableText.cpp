/*
 * Turns layout records into single lines of text and compares them with a transcription kept in a
 * file. LayoutTableLines produces the compiled side through LayoutRecordLine, ReadTranscription
 * the other, and DescribeDifferences pairs the two lists by position. An empty report means that
 * they agree. The functions share no changing state, but the line format and the field names must
 * keep the same order.
 */
#include "LayoutTableText.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Applies separately to differing entries and to surplus entries at the end of the longer list.
constexpr int kMaxReportedDifferences = 8;
// Indexed by field position, so the order must match the fields that LayoutRecordLine writes.
constexpr const char* kFieldNames[] = {"id", "className", "parent", "rectangle", "hidden", "args", "links"};

// Keeps empty parts: "a||b" gives three, and an empty text gives one empty part. The parts point
// into text, so the caller's characters must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // When no separator is left, end is npos and the length is far too large; substr cuts it
        // at the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string DifferingFields(std::string_view transcribed, std::string_view compiled)
{
    const auto a = Split(transcribed, '|');
    const auto b = Split(compiled, '|');
    // Fields can be matched by position only if both lines have the same number. Two lines without
    // any bar have no fields to name, so the result is empty.
    if (a.size() != b.size())
        return a.size() == 1 && b.size() == 1 ? "" : "field count";
    std::string names;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (!names.empty())
            names += ", ";
        names += i < std::size(kFieldNames) ? kFieldNames[i] : "field " + std::to_string(i);
    }
    return names;
}

} // namespace

std::string LayoutRecordLine(const LayoutRecord& record)
{
    std::string args;
    // A line feed is written as the two characters backslash and n, which keeps the record on one
    // line.
    for (const char c : std::string_view(record.args))
        args += c == '\n' ? std::string("\\n") : std::string(1, c);

    std::string links;
    for (size_t k = 0; k < LinkCount(record); ++k)
        links += (k ? "," : "") + std::to_string(record.links[k]);

    return std::to_string(record.id) + '|' + record.className + '|' + std::to_string(record.parent) + '|' +
           std::to_string(record.left) + ',' + std::to_string(record.right) + ',' + std::to_string(record.top) +
           ',' + std::to_string(record.bottom) + '|' + std::to_string(record.hidden) + '|' + args + '|' +
           (links.empty() ? "-" : links);
}

std::vector<std::string> LayoutTableLines(const LayoutRecord* table, int count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(LayoutRecordLine(table[i]));
    return lines;
}

std::vector<std::string_view> ArgumentPieces(std::string_view args)
{
    // No arguments means no pieces, whereas Split would return one empty piece. A single line feed
    // still gives two empty pieces.
    if (args.empty())
        return {};
    return Split(args, '\n');
}

bool ReadTranscription(const std::string& path, std::vector<TranscriptLine>* lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // Cleared only after the file has opened, so on failure the caller's list is unchanged.
    lines->clear();
    std::string text;
    // The number also advances for comments and blank lines, so reports give the real line in the
    // file.
    for (int number = 1; std::getline(in, text); ++number) {
        // Removes the carriage return of Windows line ends as well as trailing blanks, which would
        // otherwise count as differences.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        if (text.empty() || text.front() == '#')
            continue;
        lines->push_back({number, text});
    }
    return true;
}

std::string DescribeDifferences(const std::string& fileName, const std::vector<TranscriptLine>& transcription,
                                const std::vector<std::string>& compiled)
{
    std::ostringstream report;
    int differing = 0;
    const size_t common = std::min(transcription.size(), compiled.size());
    for (size_t i = 0; i < common; ++i) {
        if (transcription[i].text == compiled[i])
            continue;
        // Counting goes on past the limit, so that the totals below stay exact. With 11 differing
        // entries, 8 are described and 3 are summed up.
        if (++differing > kMaxReportedDifferences)
            continue;
        const std::string fields = DifferingFields(transcription[i].text, compiled[i]);
        report << "  entry " << i << " (" << fileName << " line " << transcription[i].lineNumber << ")"
               << (fields.empty() ? "" : ", differs in " + fields) << ":\n"
               << "    transcription: " << transcription[i].text << "\n"
               << "    compiled:      " << compiled[i] << "\n";
    }
    if (differing > kMaxReportedDifferences)
        report << "  ... and " << differing - kMaxReportedDifferences << " more differing entries\n";
    // common is the shorter list's length, so at most one of the two loops below prints anything.
    const size_t shownExtra = common + kMaxReportedDifferences;
    for (size_t i = common; i < std::min(transcription.size(), shownExtra); ++i)
        report << "  only in the transcription (line " << transcription[i].lineNumber
               << "): " << transcription[i].text << "\n";
    for (size_t i = common; i < std::min(compiled.size(), shownExtra); ++i)
        report << "  only in the compiled table (entry " << i << "): " << compiled[i] << "\n";

    // The lengths must match too, since a list that is merely cut short has no differing entries
    // in the common part.
    if (differing == 0 && transcription.size() == compiled.size())
        return "";
    return fileName + ": " + std::to_string(differing) + " differing entries; the transcription has " +
           std::to_string(transcription.size()) + ", the compiled table " + std::to_string(compiled.size()) +
           "\n" + report.str();
}
