/*
 * Answers ad requests with a drawn banner, an empty reply or a late one, as the mode kept for each
 * network says, and holds the network and interstitial settings. The setters that take text parse
 * a "name=value" line and pass it to the typed ones, which lock m_mutex and store. answerAd()
 * reads the mode and counts the request under that lock, then draws and encodes the picture after
 * releasing it.
 */
#include "tools/localservice/LocalService.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The banner of a network: its word on the network's colour, at twice the 320 x 50 points.
QByteArray localBannerPicture(const QString &network)
{
    // The hash gives a network the same colour on each request, and the remainder keeps the hue
    // within 0 to 359, the range fromHsv() accepts.
    const uint hue = qHash(network) % 360;
    QImage image(640, 100, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(hue), 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, u"%1 ad"_s.arg(network));
    // Painting has to be finished before the image is encoded, and `painter` is still in scope
    // here.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void LocalService::setAdMode(const QString &network, AdMode mode, int delayMs)
{
    std::lock_guard lock(m_mutex);
    // A negative delay is stored as 0. answerAd() looks at the number in Delay mode only.
    m_adModes.insert(network, {mode, qMax(0, delayMs)});
}

bool LocalService::setAdModeFromText(const QString &text)
{
    // "some-net=delay:1500" waits 1500 ms and "some-net=delay" 5000 ms; digits too large for an
    // int read as 0. Anything else after the "=" than the three words is refused and changes
    // nothing.
    static const QRegularExpression form(u"^([a-z-]+)=(fill|nofill|delay(?::(\\d+))?)$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const QString mode = match.captured(2);
    if (mode == u"fill"_s)
        setAdMode(match.captured(1), AdMode::Fill);
    else if (mode == u"nofill"_s)
        setAdMode(match.captured(1), AdMode::NoFill);
    else
        setAdMode(match.captured(1), AdMode::Delay,
                  match.captured(3).isEmpty() ? 5000 : match.captured(3).toInt());
    return true;
}

void LocalService::setAdNetworks(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_adNetworks = text;
}

QString LocalService::adNetworks() const
{
    std::lock_guard lock(m_mutex);
    return m_adNetworks;
}

void LocalService::setInterstitials(const QString &host, const QStringList &names)
{
    std::lock_guard lock(m_mutex);
    m_interstitials.insert(host, names);
}

bool LocalService::setInterstitialsFromText(const QString &text)
{
    static const QRegularExpression form(u"^(header|feature)=([A-Za-z0-9_,-]*)$"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // "header=a,,b" stores a and b. "header=" stores an empty list, which still yields an element
    // with an empty value in interstitialsData().
    setInterstitials(match.captured(1), match.captured(2).split(u',', Qt::SkipEmptyParts));
    return true;
}

// Takes no lock itself although setInterstitials() writes the same map under m_mutex, so call it
// with the mutex held.
QString LocalService::interstitialsData() const
{
    QString data;
    for (auto it = m_interstitials.cbegin(); it != m_interstitials.cend(); ++it)
        data += u"<data name=\"%1_interstitials\"><value>%2</value></data>"_s.arg(
            LocalServiceXml::escaped(it.key()), LocalServiceXml::escaped(it.value().join(u',')));
    return data;
}

int LocalService::adRequestCount(const QString &network) const
{
    std::lock_guard lock(m_mutex);
    return m_adRequests.value(network);
}

std::optional<FakeService::Reply> LocalService::answerAd(const QString &path)
{
    FakeService::Reply reply;
    if (path == u"/ads/landing"_s) {
        reply.contentType = "text/html; charset=utf-8";
        reply.body = "<html><head><title>Local offer</title></head>"
                     "<body><h1>Local offer</h1><p>The page a banner of the local service "
                     "opens.</p></body></html>";
        return reply;
    }
    static const QRegularExpression bannerPath(u"^/ads/([a-z-]+)/banner$"_s);
    const QRegularExpressionMatch match = bannerPath.match(path);
    if (!match.hasMatch()) {
        reply.status = 404;
        reply.body = "no such ad";
        return reply;
    }
    const QString network = match.captured(1);
    // A network without a stored mode is filled at once.
    std::pair<AdMode, int> mode{AdMode::Fill, 0};
    {
        std::lock_guard lock(m_mutex);
        mode = m_adModes.value(network, mode);
        // Counts unfilled and delayed requests too, but not the landing page or unknown paths,
        // which have returned by now.
        ++m_adRequests[network];
    }
    if (mode.first == AdMode::NoFill) {
        reply.status = 204;
        reply.body.clear();
        return reply;
    }
    if (mode.first == AdMode::Delay)
        reply.delayMs = mode.second;
    reply.contentType = "application/json";
    reply.body =
        QJsonDocument(
            QJsonObject{{u"picture"_s, QString::fromLatin1(localBannerPicture(network).toBase64())},
                        {u"landing"_s, u"https://127.0.0.1:%1/ads/landing"_s.arg(port())}})
            .toJson(QJsonDocument::Compact);
    return reply;
}
