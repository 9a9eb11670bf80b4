// Test support: the layout tables as text lines, for comparison with an independent transcription.
#pragma once
#include "ZEL/LayoutRecord.h"

#include <string>
#include <string_view>
#include <vector>

// One record as `id|className|parent|left,right,top,bottom|hidden|args|links`: line feeds in args are
// written as the two characters \n, links are comma-separated without the end marker, or `-` when empty.
std::string LayoutRecordLine(const LayoutRecord& record);
std::vector<std::string> LayoutTableLines(const LayoutRecord* table, int count);

// The argument pieces as the plugin GUI hands them to a view: none for the empty text, otherwise one more
// than there are line feeds.
std::vector<std::string_view> ArgumentPieces(std::string_view args);

// A transcription file's meaningful lines with their 1-based line numbers; blank lines and lines starting
// with '#' are left out, trailing white space is dropped.
struct TranscriptLine {
    int lineNumber = 0;
    std::string text;
};
// False when the file cannot be read.
bool ReadTranscription(const std::string& path, std::vector<TranscriptLine>* lines);

// Empty when both agree line by line; otherwise a report of the line counts and the first differing
// lines, each with its line number in the file and, for '|'-separated lines, the fields that differ.
std::string DescribeDifferences(const std::string& fileName, const std::vector<TranscriptLine>& transcription,
                                const std::vector<std::string>& compiled);
