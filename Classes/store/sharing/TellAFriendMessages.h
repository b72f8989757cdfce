#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The invitation texts of tell-a-friend: one template per channel, from the server's setting
// ("ShareVia...Msg") or the localized default when the server sent none, with the user's number
// and names filled in. Templates come from the server and names from the user, so the filling
// treats both as plain text: markup and "%" stay as written (nothing is used as a format), an
// inserted value is never searched for placeholders again, and each channel escapes the result
// for where it goes (percent-escaped inside URLs, a JSON writer for the social post's attachment).
//
// Reads the settings; any thread.
namespace TellAFriendMessages {

enum class Channel { Facebook, Twitter, Email, Text };

// The server's setting of a channel ("ShareViaTxtMsg") and its localized default's key.
QString settingName(Channel channel);
QString defaultKey(Channel channel);
// The usage event's value of a channel ("Text").
QString eventValue(Channel channel);

// The template: the server's setting when it is not blank, else the localized default.
QString messageTemplate(Channel channel);
// Replaces every "@firstName", "@lastName" and "@zarnikNumber" in one pass over `text`.
QString fill(const QString &text, const QString &firstName, const QString &lastName,
             const QString &number);
// The channel's template filled from the settings: the social and microblog posts take the
// number only, e-mail and text also the names. The number is the account's, formatted, or "N/A".
QString messageForChannel(Channel channel);

// "tt://compose/new?message_text=..." with the text percent-escaped.
QString composeURL(const QString &text);
// "mailto:?subject=...&body=..." with both percent-escaped.
QUrl mailtoURL(const QString &subject, const QString &body);
// The social post's fixed attachment (name, link, caption, logo picture, "Get the app here").
QJsonObject socialAttachment();

} // namespace TellAFriendMessages
