// The panel shown while no unit is open: one picture, no parameters.
#include "controls/LayoutTables.h"
#include "controls/LayoutArgumentSets.h"

#define LAYOUT_BG "ConnectionLost.bmp"

// Rows: id, left, right, top, bottom, class, parent, hidden, arguments, links.
constexpr LayoutRecord g_ConnectionLostLayoutTable[kConnectionLostLayoutCount] = {
    {  0,   0, 300,   0,  56, "Canvas",               -1, 0, LAYOUT_NONE, Links()}, // root, no bitmap
    {  1,   0, 300,   0,  56, "cvCanvas",             0,  0, LAYOUT_C, Links()}, // the whole picture
};
static_assert(g_ConnectionLostLayoutTable[kConnectionLostLayoutCount - 1].className[0] != '\0', "a record is missing");
