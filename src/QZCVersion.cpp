/*
 * Reports the version text compiled in from the header's macro.
 */
#include "QZCVersion.h"

const char* kQZC::Version() { return QZC_VERSION_STRING; }
