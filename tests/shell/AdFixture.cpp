#include "AdFixture.h"

// The fixture's screens declare Q_OBJECT in the header, which only a source file brings to moc.
#include "moc_AdFixture.cpp"
