// The control panel's diagnostic log: one process-wide destination, texts written as given.
#pragma once
#include <string>

struct CoeffValue;

namespace DebugLog {

enum Mode { kOff = 0, kStandardError = 1, kFile = 2 };

// Any mode other than 1 or 2 is off. Standard error until the application sets it.
void SetMode(int mode);
int GetMode();

void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes `text` verbatim: a '%' in a unit name is not a conversion.
void Print(const char* text);

// Hooks for the transport's traces; they write nothing.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TraceValue(const CoeffValue* value);
void TraceRequest(const CoeffValue* value);

// The file that mode 2 appends to: "CorvaneDeckLog.txt" in the state folder unless set; empty, and
// nothing written, when there is no state folder. Its folder is created on the first write.
std::string LogFilePath();
void SetLogFilePath(const std::string& path);

} // namespace DebugLog
