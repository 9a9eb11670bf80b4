// Text typed by the user reaches every parameter through SetValueFromText; the bytes handed over
// are exactly the input's, with no terminator, so any read past the length is caught.
#include "model/CorvaneParameterTable.h"
#include "model/Parameter.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the parameter; the rest is the text.
    const ParameterDef& def = kCorvaneParameters[data[0] % kCorvaneParameterCount];
    const int length = static_cast<int>(size - 1);
    auto text = std::make_unique<char[]>(size - 1);   // exactly the text: a zero-length array is valid
    std::memcpy(text.get(), data + 1, size - 1);

    Parameter parameter(def);
    Parameter::ParseNumber(text.get(), length);
    parameter.SetValueFromText(text.get(), length);
    char buffer[16];
    parameter.GetValueText(buffer, sizeof buffer);
    return 0;
}
