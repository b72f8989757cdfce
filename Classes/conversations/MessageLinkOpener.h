#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// What the conversation screens need from the application above them to follow a link: the
// application's own links (the allow-list of outside links) and the desktop's handlers. The
// application binds them at launch (bindApplicationHooks); unbound, no link of the application's
// own scheme opens and the desktop's services are used directly.
//
// Threading: main thread.
class ConversationHooks
{
public:
    virtual ~ConversationHooks() = default;
    // The navigation URL an outside link of the application's scheme stands for, or a null
    // string when it stands for none.
    virtual QString mapApplicationLink(const QString &url) const;
    // Hands a web page, a number to dial or a mail address to the desktop; `done` says, later,
    // whether the desktop took it.
    virtual void openExternalURL(const QUrl &url, std::function<void(bool opened)> done);

    static void setShared(std::shared_ptr<ConversationHooks> hooks);
    static std::shared_ptr<ConversationHooks> shared();
};

// Follows a link tapped in a message, or the thread's own Call. A link comes from whoever sent
// the message, so it never reaches the navigator's URL operations, and nothing leaves the program
// without the user seeing where it goes:
//
//   http, https   the desktop's browser, after an alert showing the whole address
//   tel           only "+", digits and the formatting characters " -().": stripped to "+" and
//                 digits, confirmed, then handed to the desktop as "tel:<number>"
//   mailto        handed to the desktop as "mailto:<address>" ("mailto://" is written so too)
//   other         the application's own links through its allow-list; anything else is ignored
//
// When the desktop has no program for a web page, a call or a mail, an alert says so.
//
// Threading: main thread.
class MessageLinkOpener
{
public:
    enum class Kind { Refused, Web, Telephone, Mail, Application };
    struct Decision
    {
        Kind kind = Kind::Refused;
        // What is handed over: the desktop URL, or the navigation URL of an application link.
        QString target;
        // The text the user confirms; empty when no confirmation is asked.
        QString confirmation;
        bool operator==(const Decision &) const = default;
    };

    static Decision decide(const QString &link);
    // Decides, asks where the decision wants it, then opens. Answers whether anything was (or,
    // after confirmation, will be) handed on.
    static bool open(const QString &link);
    // The thread's Call: a telephone link for the number.
    static bool dial(const QString &number);
};
