// The mixer engine of one unit: turns the parameter model into coefficient values and sends the changes.
#pragma once
#include "unit/CoeffValue.h"

#include <cstdint>
#include <vector>

class kvAVC;
class Plugin;

class MixMatrix {
public:
    explicit MixMatrix(kvAVC* avc);   // avc: not owned
    virtual ~MixMatrix();

    // One update pass; a null plugin does nothing.
    void Update(Plugin* plugin);
    // Marks every coefficient as never sent, so the next pass sends everything it computes.
    void Reset();
};
