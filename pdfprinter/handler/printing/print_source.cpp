/*
 * Gives the interface's virtual destructor its single out-of-line definition.
 */
#include "handler/printing/print_source.h"

PrintSource::~PrintSource() = default;
