/*
 * Covers a host widget with one picture and takes its name off the host's list when the user
 * touches it. The list stays with the host and is reached through two callbacks: it is read once
 * to choose the picture and again on dismissal, when the shortened list is stored. While it shows,
 * the view filters the host's events to keep its size and its place on top. m_dismissed ends that
 * work and lets the dismissal run only once.
 */
#include "InterstitialView.h"

#include "Classes/shell/settings/Settings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/app/Animation.h"

#include <QChildEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr double kInterstitialFadeInSeconds = 0.75;
constexpr double kInterstitialFadeOutSeconds = 0.5;

// Neither "/" nor "." passes, so a word cannot name another folder or bring its own file
// extension.
bool isInterstitialWord(const QString &word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(word).hasMatch();
}

QString interstitialLanguage()
{
    const QVariantList languages =
        UserDefaults::standardUserDefaults().arrayForKey(QStringLiteral("AppleLanguages"));
    // value(0) on an empty list gives an invalid variant, whose string is empty, so a missing
    // setting ends as "en".
    const QString first = languages.value(0).toString();
    return first.isEmpty() ? QStringLiteral("en") : first;
}

} // namespace

// The name "promo" in landscape on a pad with language "de" gives "promo-l-ipad-de.png", or
// "promo-l-ipad-en.png" when the bundle lacks that file. A language that fails the word check also
// falls back to English; only a bad name gives an empty result. The English file's existence is
// not checked.
QString InterstitialView::imageFileName(const QString &name, const QString &language, bool pad,
                                        bool landscape)
{
    if (!isInterstitialWord(name))
        return {};
    const QString form = QString(landscape ? QStringLiteral("-l") : QString()) +
                         (pad ? QStringLiteral("-ipad") : QString());
    const QString english = QStringLiteral("%1%2-en.png").arg(name, form);
    if (!isInterstitialWord(language))
        return english;
    const QString localized = QStringLiteral("%1%2-%3.png").arg(name, form, language);
    return QFileInfo::exists(Bundle::pathForResource(localized)) ? localized : english;
}

InterstitialView *InterstitialView::showInterstitial(QWidget *host, Device::Orientation orientation,
                                                     const ListGetter &list,
                                                     const ListSetter &store)
{
    if (!host || Settings::sharedInstance().teravoxPhoneNumber().isEmpty())
        return nullptr;
    const QVariantList names = list();
    if (names.isEmpty())
        return nullptr;
    const QString name = names.first().toString();
    const QString file = imageFileName(name, interstitialLanguage(), Device::current().isPad(),
                                       Device::isLandscape(orientation));
    if (file.isEmpty())
        return nullptr;
    // Without its file the interstitial still covers the view, empty, until touched.
    const QImage picture(Bundle::pathForResource(file));
    auto *view = new InterstitialView(host, name, picture, list, store);
    view->setGeometry(host->rect());
    // The view is made transparent before show, so that it does not flash at full strength before
    // the fade starts.
    Animation::setAlpha(view, 0.0);
    view->show();
    view->raise();
    Animation::fade(view, 1.0, kInterstitialFadeInSeconds);
    return view;
}

InterstitialView::InterstitialView(QWidget *host, const QString &name, const QImage &picture,
                                   ListGetter list, ListSetter store)
    : QWidget(host), m_name(name), m_picture(picture), m_list(std::move(list)),
      m_store(std::move(store))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The host's resize and child events reach this view only through the filter; a child widget
    // is not told of them otherwise.
    host->installEventFilter(this);
}

bool InterstitialView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && !m_dismissed) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded &&
                   static_cast<QChildEvent *>(event)->child() != this) {
            // The new child is raised by its maker after this; go back on top once it has.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The queued call can run after a dismissal that came in between, so the flag
                    // is tested again. With this view as its context, the call is dropped if the
                    // view is already gone.
                    if (!m_dismissed)
                        raise();
                },
                Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InterstitialView::dismiss()
{
    // A second touch before the deferred deletion would otherwise take the next name off the list
    // too, without its picture having been shown.
    if (m_dismissed)
        return;
    m_dismissed = true;
    // The list is read afresh, so changes made while the picture showed are kept. What goes is the
    // entry that is first now; it is not compared with m_name.
    QVariantList names = m_list();
    if (!names.isEmpty()) {
        names.removeFirst();
        m_store(names);
    }
    Animation::fade(this, 0.0, kInterstitialFadeOutSeconds);
    hide();
    Q_EMIT dismissed();
    // Deletion waits for the event loop because mousePressEvent calls this method, and the object
    // must outlive its own handler.
    deleteLater();
}

void InterstitialView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The picture is stretched to the view's whole area, whatever its proportions.
    if (!m_picture.isNull())
        painter.drawImage(rect(), m_picture);
}

void InterstitialView::mousePressEvent(QMouseEvent *event)
{
    // An accepted press does not travel on to the host below.
    event->accept();
    dismiss();
}
