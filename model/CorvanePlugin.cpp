/*
 * Hands the built-in parameter table and its length to the base class.
 */
#include "model/CorvanePlugin.h"

#include "model/CorvaneParameterTable.h"

CorvanePlugin::CorvanePlugin() : Plugin(kCorvaneParameters, kCorvaneParameterCount) {}

CorvanePlugin::~CorvanePlugin() = default;
