#pragma once

class QTextStream;

// Times the reading of a get_messages reply the way an API request reads it (AppXMLResponse on
// the body's bytes: cleaning check, parse, reply tree) against libxml2's own xmlReadMemory and
// xmlFreeDoc on the same bytes, for 1,000 and 20,000 messages, and writes the minimum and median
// of several runs and the ratio of the medians to `out`: once with runs one after the other, and
// once with the heap's free memory given back to the system before each run (what a run costs
// when all its memory is new to it). Runs on the calling thread.
void runParseBenchmark(QTextStream &out);
