/*
 * Builds two synthetic messages and times three stages of showing each in a bubble, each stage
 * repeated on its own. The stages form a chain: the markup left by the last run of the first is
 * what the second parses, and the nodes left by the second are what the third lays out, so their
 * order is fixed. The link parser and the emoticons are set up once, before any timing.
 */
#include "MarkupBenchmark.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/conversations/MessageLinkParser.h"
#include "Classes/conversations/thread/BubbleLayout.h"
#include "Classes/conversations/thread/BubbleMarkup.h"
#include "platform/ui/styles/SystemFont.h"
#include "platform/ui/text/StyledText.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMarkupMessageLength = 100000;
constexpr int kMarkupRuns = 5;
// The text width of an incoming bubble in a 320-point table.
constexpr int kMarkupBubbleWidth = 214;

struct MarkupTiming
{
    double minimumMs = 0;
    double medianMs = 0;
};

// There is no warm-up call, so a slow first run counts too. With five sorted runs the median is
// index 2, a time really measured.
MarkupTiming timeMarkupRuns(const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < kMarkupRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// The unit must not be empty, or the loop would never end. The last copy may be cut: ":) " goes in
// 33,334 times, giving 100,002 characters, and truncating leaves a lone ":" at the end.
QString messageOf(const QString &unit)
{
    QString text;
    while (text.size() < kMarkupMessageLength)
        text += unit;
    text.truncate(kMarkupMessageLength);
    return text;
}

void measureMessage(QTextStream &out, const char *name, const QString &text)
{
    QString markup;
    const MarkupTiming markupTime =
        timeMarkupRuns([&] { markup = BubbleMarkup::markupForText(text, false, true, {}); });
    QList<StyledTextNode> nodes;
    const MarkupTiming parseTime =
        timeMarkupRuns([&] { nodes = BubbleHeightCache::parse(markup); });
    int height = 0;
    const MarkupTiming layoutTime = timeMarkupRuns([&] {
        // Built anew inside the timed work, so that each run pays for the whole layout.
        StyledText styled(nodes);
        styled.setFont(SystemFont::systemFont(16));
        styled.setWidth(kMarkupBubbleWidth);
        height = int(std::ceil(styled.height()));
    });
    const auto line = [&out](const char *what, const MarkupTiming &t) {
        out << "    " << what << ": min " << QString::number(t.minimumMs, 'f', 1) << " ms, median "
            << QString::number(t.medianMs, 'f', 1) << " ms\n";
    };
    out << "  " << name << " (" << text.size() << " characters, markup " << markup.size()
        << " characters, " << nodes.size() << " nodes, " << height << " points high), "
        << kMarkupRuns << " runs each\n";
    line("markup (BubbleMarkup::markupForText)", markupTime);
    line("parse (StyledTextParser)           ", parseTime);
    line("layout at the bubble's width       ", layoutTime);
    out.flush();
}

} // namespace

void runMarkupBenchmark(QTextStream &out)
{
    MessageLinkParser::install();
    Emotifier::sharedInstance().resetEmoticons();
    out << "A long message in a bubble\n";
    measureMessage(out, "\":) \" repeated", messageOf(u":) "_s));
    measureMessage(out, "plain words", messageOf(u"words and more words "_s));
}
