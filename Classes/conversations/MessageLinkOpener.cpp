/*
 * Sorts a tapped link by its scheme and then acts on the result. decide only classifies, and
 * whatever fits no rule comes back as a default Decision, which means refused. open acts on the
 * kind: web and telephone links wait for a confirmation alert, mail goes straight to the desktop,
 * and application links go to the navigator in their mapped form. Mapping and desktop calls pass
 * through the shared hooks, and the desktop's answer arrives in a callback that shows an alert on
 * failure.
 */
#include "MessageLinkOpener.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/HookSlot.h"
#include "platform/foundation/Localizer.h"
#include "platform/ui/app/AlertView.h"
#include "platform/ui/app/DesktopServices.h"
#include "platform/ui/navigation/Navigator.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <functional>

using namespace Qt::StringLiterals;

// The null string makes decide refuse the link, so application links stay closed until a subclass
// maps them.
QString ConversationHooks::mapApplicationLink(const QString &) const
{
    return {};
}

void ConversationHooks::openExternalURL(const QUrl &url, std::function<void(bool opened)> done)
{
    DesktopServices::openUrl(url, QCoreApplication::instance(), std::move(done));
}

void ConversationHooks::setShared(std::shared_ptr<ConversationHooks> hooks)
{
    HookSlot<ConversationHooks>::instance().set(std::move(hooks));
}

std::shared_ptr<ConversationHooks> ConversationHooks::shared()
{
    return HookSlot<ConversationHooks>::instance().getOrDefault();
}

namespace {

// Runs the action when the user picks the alert's second button; lives as long as the alert.
class ConfirmationDelegate : public AlertViewDelegate
{
public:
    explicit ConfirmationDelegate(std::function<void()> action) : m_action(std::move(action)) {}
    void alertViewClickedButtonAtIndex(AlertView *, int buttonIndex) override
    {
        if (buttonIndex == 1 && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

void confirmThen(const QString &title, const QString &message, const QString &button,
                 std::function<void()> action)
{
    // The alert is given only a raw pointer, so the delegate's lifetime has to be secured
    // separately.
    auto delegate = std::make_shared<ConfirmationDelegate>(std::move(action));
    auto *alert = new AlertView(title, message, delegate.get(),
                                Localizer::localizedString(u"Cancel"_s), {button});
    // The empty lambda exists for its capture: the connection holds a share of the delegate until
    // the alert is destroyed. Without it the delegate would die when this function returns, before
    // the user has pressed a button.
    QObject::connect(alert, &QObject::destroyed, [delegate] {});
    alert->show();
}

// The text after "scheme:" and any "//".
QString afterScheme(const QString &link, qsizetype colon)
{
    QString rest = link.mid(colon + 1);
    if (rest.startsWith(u"//"_s))
        rest = rest.mid(2);
    return rest;
}

// Checks the whole number first and strips it afterwards, so a number with a letter, "*" or "#" is
// refused rather than shortened into a different one. "+49 (30) 12-34" becomes "+49301234", which
// is both dialled and shown to the user.
MessageLinkOpener::Decision telephone(const QString &number)
{
    static const QRegularExpression allowed(u"^\\+?[0-9 ().\\-]+$"_s);
    if (!allowed.match(number).hasMatch())
        return {};
    QString stripped;
    for (const QChar c : number) {
        if (c.isDigit() || (c == u'+' && stripped.isEmpty()))
            stripped += c;
    }
    // Formatting characters alone pass the pattern: "()" strips to nothing and "+ -" to a bare
    // "+", and neither can be dialled.
    if (stripped.isEmpty() || stripped == u"+"_s)
        return {};
    return {MessageLinkOpener::Kind::Telephone, u"tel:"_s + stripped, stripped};
}

// Hands the link to the desktop; says so in an alert when no program there takes it.
void handOver(MessageLinkOpener::Kind kind, const QString &target, const QString &shown)
{
    // The answer comes later, when this function has returned, so the lambda holds copies of kind
    // and shown.
    ConversationHooks::shared()->openExternalURL(QUrl(target), [kind, shown](bool opened) {
        if (opened)
            return;
        QString title;
        QString message;
        switch (kind) {
        case MessageLinkOpener::Kind::Telephone:
            title = Localizer::localizedString(u"Cannot Call"_s);
            message = Localizer::localizedFormat(u"no_dialler_message"_s, {shown});
            break;
        case MessageLinkOpener::Kind::Mail:
            title = Localizer::localizedString(u"Cannot Write Mail"_s);
            message = Localizer::localizedFormat(u"no_mail_program_message"_s, {shown});
            break;
        default:
            title = Localizer::localizedString(u"Cannot Open Link"_s);
            message = Localizer::localizedFormat(u"no_browser_message"_s, {shown});
            break;
        }
        auto *alert = new AlertView(title, message, nullptr, Localizer::localizedString(u"OK"_s));
        alert->show();
    });
}

} // namespace

MessageLinkOpener::Decision MessageLinkOpener::decide(const QString &link)
{
    const QString trimmed = link.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    // -1 means there is no colon and 0 means nothing stands before it; either way there is no
    // scheme to judge.
    if (colon <= 0)
        return {};
    const QString scheme = trimmed.left(colon).toLower();
    if (scheme == u"http"_s || scheme == u"https"_s) {
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return {};
        // The confirmed text and the opened address are the same string. Full encoding writes an
        // international host name in its "xn--" form, so letters that merely look like Latin ones
        // stand out in the alert.
        const QString address = url.toString(QUrl::FullyEncoded);
        return {Kind::Web, address, address};
    }
    if (scheme == u"tel"_s)
        return telephone(afterScheme(trimmed, colon));
    if (scheme == u"mailto"_s) {
        const QString address = afterScheme(trimmed, colon);
        static const QRegularExpression plainAddress(u"^[^\\s@/?#:]+@[^\\s@/?#:]+$"_s);
        if (!plainAddress.match(address).hasMatch())
            return {};
        return {Kind::Mail, u"mailto:"_s + address, {}};
    }
    // Only the application's own scheme, never the navigation scheme itself.
    const QString own = Bundle::urlSchemes().value(0).toLower();
    if (own.isEmpty() || scheme != own || scheme == u"tt"_s)
        return {};
    // The mapped URL is what the navigator gets; the link as it was written is not passed on.
    const QString target = ConversationHooks::shared()->mapApplicationLink(trimmed);
    if (target.isEmpty())
        return {};
    return {Kind::Application, target, {}};
}

bool MessageLinkOpener::open(const QString &link)
{
    const Decision decision = decide(link);
    switch (decision.kind) {
    case Kind::Refused:
        return false;
    case Kind::Web:
        // The alert does not block: true is returned before the user has answered, and also when
        // the answer is Cancel. The lambda copies the strings because decision is gone by then.
        confirmThen(Localizer::localizedString(u"Open Link"_s),
                    Localizer::localizedFormat(u"open_link_message"_s, {decision.confirmation}),
                    Localizer::localizedString(u"Open"_s),
                    [target = decision.target, shown = decision.confirmation] {
                        handOver(Kind::Web, target, shown);
                    });
        return true;
    case Kind::Telephone:
        confirmThen(Localizer::localizedString(u"Call"_s),
                    Localizer::localizedFormat(u"call_number_message"_s, {decision.confirmation}),
                    Localizer::localizedString(u"Call"_s),
                    [target = decision.target, shown = decision.confirmation] {
                        handOver(Kind::Telephone, target, shown);
                    });
        return true;
    case Kind::Mail:
        // The alert for a missing mail program shows the bare address, so the 7 characters of
        // "mailto:" are cut off.
        handOver(Kind::Mail, decision.target, decision.target.mid(int(qstrlen("mailto:"))));
        return true;
    case Kind::Application: {
        URLAction action;
        action.fromOutside = true;
        Navigator::sharedInstance().openURL(decision.target, action);
        return true;
    }
    }
    return false;
}

// The number needs no cleaning beforehand, since decide checks and strips it. One that fails the
// check, such as "12 ext 3", gives false and no alert.
bool MessageLinkOpener::dial(const QString &number)
{
    return open(u"tel:"_s + number);
}
