#pragma once

#include <QSize>
#include <QString>

#include <mutex>

// The device the application believes it runs on. It defaults to an iPhone (portrait, 320×480
// points at scale 2.0, system version 4.3); KOLVO_DEVICE=ipad selects an iPad (768×1024 points,
// scale 1.0). Tests may replace the facts.
class Device
{
public:
    enum class Idiom { Phone, Pad };
    enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

    struct Facts
    {
        Idiom idiom = Idiom::Phone;
        QString model;
        QString systemName;
        QString systemVersion;
        QSize screenSize; // points, portrait
        qreal scale = 1.0;
    };

    static Device &current();

    Facts facts() const;
    void setFacts(const Facts &facts);
    static Facts phoneFacts();
    static Facts padFacts();

    Idiom idiom() const { return facts().idiom; }
    bool isPad() const { return idiom() == Idiom::Pad; }
    QString model() const { return facts().model; }
    QString systemName() const { return facts().systemName; }
    QString systemVersion() const { return facts().systemVersion; }
    qreal scale() const { return facts().scale; }
    // The screen in points for the current orientation.
    QSize screenSize() const;

    Orientation orientation() const;
    void setOrientation(Orientation orientation);
    static bool isLandscape(Orientation orientation);

    // 40 lower-case hexadecimal digits, made once and kept in the data folder ("device-id",
    // readable by the user only).
    QString uniqueIdentifier() const;
    // Forgets the identifier read, so that the next call reads the data folder again.
    void resetIdentifierForTesting();

private:
    Device();

    mutable std::mutex m_mutex;
    Facts m_facts;
    Orientation m_orientation = Orientation::Portrait;
    mutable QString m_uniqueIdentifier;
};
