// Registers the view library's own classes, "View" then "Static". Static initialisers in a static library
// are dropped by the linker, so programs call this once at start, before the generic and skinned controls.
#pragma once

// Registers on the first call only.
void RegisterViewClasses();
