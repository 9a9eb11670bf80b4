// The unit tests' simulated world, built into this binary as well.
#include "tests/unit/SimFixture.cpp"
