#include "ParseBenchmark.h"

#include "Classes/shell/network/AppXMLResponse.h"

#include <libxml/parser.h>
#include <malloc.h>

#include <QElapsedTimer>
#include <QTextStream>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// A get_messages reply as the service sends it: each message with its sender, service, flags and
// time as attributes, its text, and one receiver with destination, status and server id.
QByteArray messagesReply(int count)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<response status=\"ok\">\n"
                     "  <server_time>2011-03-04 17:22:05.123 +0000</server_time>\n"
                     "  <server_build>6401</server_build>\n";
    for (int i = 0; i < count; ++i) {
        xml += "  <message source=\"+1555" + QByteArray::number(2000200 + i % 50) +
               "\" source_service_id=\"0\" cannot_call=\"0\" system=\"false\" is_new=\"True\" "
               "time_stamp=\"2011-03-04 17:22:05.123\">\n"
               "    <text>Benchmark message " +
               QByteArray::number(i) +
               ": see you at 7 &amp; bring the tickets \xe2\x98\xba</text>\n"
               "    <receiver destination=\"+15550001111\" destination_service_id=\"0\" "
               "status=\"unknown\" server_message_id=\"" +
               QByteArray::number(4294967296LL + i) + "\"/>\n  </message>\n";
    }
    return xml + "</response>\n";
}

struct Timing
{
    double minimumMs = 0;
    double medianMs = 0;
};

// With `freshMemory`, the heap's free memory goes back to the system before every run, so that
// each run pays for the memory it touches; otherwise a run reuses what the one before freed, as
// far as the allocator kept it.
Timing timeRuns(int runs, bool freshMemory, const std::function<void()> &work)
{
    work(); // warms the allocator and the caches
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        if (freshMemory)
            malloc_trim(0);
        QElapsedTimer timer;
        timer.start();
        work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const size_t middle = ms.size() / 2;
    const double median = ms.size() % 2 ? ms[middle] : (ms[middle - 1] + ms[middle]) / 2;
    return {ms.front(), median};
}

QString number(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

void measure(QTextStream &out, int count, int runs)
{
    const QByteArray body = messagesReply(count);
    qsizetype parsedMessages = -1;
    const auto ours = [&] {
        AppXMLResponse response;
        response.processResponse(nullptr, body);
        parsedMessages = response.rootObject().value(QStringLiteral("message")).toList().size();
    };
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const auto libxml2 = [&] {
        xmlFreeDoc(xmlReadMemory(body.constData(), int(body.size()), nullptr, nullptr, options));
    };

    out << "get_messages reply, " << count << " messages (" << body.size() / 1024 << " KiB), "
        << runs << " runs each\n";
    for (const bool freshMemory : {false, true}) {
        const Timing reply = timeRuns(runs, freshMemory, ours);
        const Timing library = timeRuns(runs, freshMemory, libxml2);
        out << (freshMemory ? "  memory given back to the system before each run:\n"
                            : "  one run after the other:\n");
        out << "    reply parse (AppXMLResponse): min " << number(reply.minimumMs) << " ms, median "
            << number(reply.medianMs) << " ms, " << number(reply.medianMs * 1000 / count)
            << " us per message\n";
        out << "    xmlReadMemory + xmlFreeDoc:   min " << number(library.minimumMs)
            << " ms, median " << number(library.medianMs) << " ms, "
            << number(library.medianMs * 1000 / count) << " us per message\n";
        out << "    ratio of medians: " << number(reply.medianMs / library.medianMs) << "\n";
    }
    if (parsedMessages != count)
        out << "  WRONG TREE: " << parsedMessages << " messages read\n";
    out.flush();
}

} // namespace

void runParseBenchmark(QTextStream &out)
{
    xmlInitParser();
    measure(out, 1000, 21);
    measure(out, 20000, 7);
}
