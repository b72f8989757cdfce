/*
 * Builds a row's markup in a fixed order: escape, emoticons, line breaks, then the status line in
 * front. markupForItem only gathers the row's values, the setting and the network state;
 * markupForText does the work from its arguments.
 */
#include "HeaderMarkup.h"

#include "HeaderItem.h"

#include "Classes/conversations/Emotifier.h"
#include "Classes/engine/KolvoMessage.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/text/KolvoAdditions.h"
#include "platform/foundation/Localizer.h"
#include "platform/foundation/Reachability.h"

using namespace Qt::StringLiterals;

QString HeaderMarkup::markupForText(const QString &text, int messageStatus, bool showEmoticons,
                                    bool networkReachable)
{
    // Escaping comes first: done after emotify, it would turn the pictures' own markup into
    // visible text.
    QString markup = KolvoAdditions::stringByEscapingXmlCharacters(text);
    if (showEmoticons)
        markup = Emotifier::sharedInstance().emotify(markup, false);
    // The pair goes before the single characters, or each "\r\n" would give two breaks.
    markup.replace(u"\r\n"_s, u"<br/>"_s);
    markup.replace(u'\n', u"<br/>"_s);
    markup.replace(u'\r', u"<br/>"_s);

    QString errorLine;
    if (messageStatus == KolvoMessage::MessageStatusError)
        errorLine = Localizer::localizedString(u"Message delivery error"_s);
    else if (messageStatus == KolvoMessage::MessageStatusUnsent && !networkReachable)
        errorLine = Localizer::localizedString(u"No Internet connection"_s);
    if (errorLine.isEmpty())
        return markup;
    // Both values go in with one arg call, so a "%1" typed in the message is not taken for a
    // placeholder.
    return u"<i>%1</i><br/>%2"_s.arg(KolvoAdditions::stringByEscapingXmlCharacters(errorLine),
                                     markup);
}

QString HeaderMarkup::markupForItem(const HeaderItem &item)
{
    return markupForText(item.text(), item.messageStatus(),
                         Settings::sharedInstance().showEmoticons(), networkReachable());
}

bool HeaderMarkup::networkReachable()
{
    // Without a shared monitor the status is asked for directly.
    const std::shared_ptr<Reachability> reachability = Settings::sharedInstance().reachability();
    const Reachability::NetworkStatus status =
        reachability ? reachability->currentReachabilityStatus() : Reachability::networkStatus();
    return status != Reachability::NotReachable;
}
