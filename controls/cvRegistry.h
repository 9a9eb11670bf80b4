// Registers the skinned control classes by the names that the layout tables use.
#pragma once

// Registers the generic controls first, then every cv class in its fixed order. Programs call it once at
// start, before the first layout is built; later calls do nothing.
void RegisterCorvaneControls();
