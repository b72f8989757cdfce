#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// Emoticon codes typed in messages ("X(", ":-)", ...) into image tags of the styled-text markup
// that point into the current theme's emoticon pictures (Themer::emoticonUrl): 16 x 16 for normal
// text and 32 x 32 for zoomed text. Codes are case-sensitive and match whole words only.
//
// Every tag's source is escaped, so a theme folder with quotes or markup characters in its name
// cannot break out of the tag; markupForText escapes the message text as well.
//
// Threading: the shared instance is made under a lock, and resetEmoticons rebuilds the tables
// under the instance's lock; emotify and markupForText read them under the same lock. Callers
// are on the main thread.
class Emotifier
{
public:
    // One code and the name of its picture.
    struct Emoticon
    {
        QString code;
        QString imageName;
    };
    // The bundle's file of the table, "emoticons.txt".
    static const QString kTableResource;

    // The table in the bundle's file order: each line "code name"; blank lines and lines that
    // start with "#" are skipped, as is a line that is not exactly two words. An unreadable file
    // gives an empty table (and no code becomes a picture). The theme script draws the pictures
    // from the same file.
    static QList<Emoticon> builtInEmoticons();

    static Emotifier &sharedInstance();

    // Every white-space separated word of already escaped markup that equals a code becomes its
    // tag; the white space stays as it is.
    QString emotify(const QString &text, bool zoomed) const;
    // Plain message text into markup: every word escaped, codes replaced by their tags.
    QString markupForText(const QString &text, bool zoomed) const;
    // The tag of one code; empty for a word that is no code.
    QString tagForCode(const QString &code, bool zoomed) const;
    // Builds the tables again, for the current theme's emoticon folder.
    void resetEmoticons();

    // The picture names, in the table's order, once each.
    static QStringList imageNames();

private:
    Emotifier();
    void buildEmoticonSets();
    template <class Word> QString replaceWords(const QString &text, bool zoomed, Word word) const;

    mutable std::mutex m_mutex;
    QHash<QString, QString> m_bigEmoticons;
    QHash<QString, QString> m_smallEmoticons;
};
