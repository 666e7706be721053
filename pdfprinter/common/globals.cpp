/*
 * Defines the single record that the header only declares as extern.
 */
#include "common/globals.h"

CommonGlobalsRecord CommonGlobals;
