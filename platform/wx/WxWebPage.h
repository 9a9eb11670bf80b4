// Opens a web page in the user's browser without the toolkit's own error box.
#pragma once
#include <string>

// False where no browser could be started. The toolkit reports that through its log, which a program
// shows as an error box with the last system error; nothing of it reaches the screen from here.
bool OpenWebPage(const std::string& address);
