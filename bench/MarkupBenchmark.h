#pragma once

class QTextStream;

// Times what a long message costs a bubble: its markup (BubbleMarkup::markupForText with
// emoticons), the parse of that markup into styled-text nodes, and its layout to a bubble's width,
// for a message of 100,000 characters of ":) " (every third character starts an emoticon) and one
// of plain words, and writes the minimum and median of several runs to `out`. Runs on the main
// thread, with the default theme.
void runMarkupBenchmark(QTextStream &out);
