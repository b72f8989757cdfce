#pragma once

#include "platform/foundation/Device.h"

#include <QImage>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <functional>

// A full-view interstitial picture over a host screen: the first name of the host's list, shown
// each time the host comes on screen until the user touches it (or leaves while it shows); then
// the name leaves the list for good and the next one takes its turn.
//
// The picture is the bundle's "<name>-<language>.png" (with "-l" for landscape and "-ipad" on an
// iPad), else the English one. Names and languages make file names, so only letters, digits,
// "-" and "_" are accepted; anything else shows nothing. Main thread only.
class InterstitialView : public QWidget
{
    Q_OBJECT

public:
    using ListGetter = std::function<QVariantList()>;
    using ListSetter = std::function<void(const QVariantList &)>;

    // Shows the first name of the list over `host` (nothing without an account number or names).
    static InterstitialView *showInterstitial(QWidget *host, Device::Orientation orientation,
                                              const ListGetter &list, const ListSetter &store);
    // The bundle file for a name, or empty when the name or language may not make a file name.
    static QString imageFileName(const QString &name, const QString &language, bool pad,
                                 bool landscape);

    QString name() const { return m_name; }
    QImage picture() const { return m_picture; }
    // Takes the name off the list and goes.
    void dismiss();

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Keeps the picture over the whole host: views the host adds later (the empty-list view,
    // a banner) go under it, and it follows the host's size.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    InterstitialView(QWidget *host, const QString &name, const QImage &picture, ListGetter list,
                     ListSetter store);

    QString m_name;
    QImage m_picture;
    ListGetter m_list;
    ListSetter m_store;
    bool m_dismissed = false;
};
