#include "KolvoBuildConfig.h"
#include "ShellFixture.h"
#include "platform/net/NetworkError.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

// Every text the code looks up by key must be in the bundle's strings file; a missing one shows
// the raw key to the user. The lookups are found by reading the source tree.

namespace {

// A call that looks a text up by its first argument. `file` limits a file's own shorthand to
// that file; the Localizer calls are read everywhere.
struct LookupCall
{
    const char *pattern;
    const char *file;
};

const LookupCall kLookupCalls[] = {
    {R"(\bLocalizer\s*::\s*localizedString\s*\()", nullptr},
    {R"(\bLocalizer\s*::\s*localizedFormat\s*\()", nullptr},
    {R"(\blocalized\s*\()", "Classes/shell/errors/ErrorHandler.cpp"},
};

// Lookups whose key is made at run time, so that reading the source cannot check them. Each is
// checked another way: a shorthand through its own calls above, the others by the tests below.
const struct
{
    const char *file;
    const char *argument;
} kRuntimeKeySites[] = {
    {"Classes/shell/errors/ErrorHandler.cpp", "QString::fromLatin1(key)"},
    {"platform/net/NetworkError.cpp", "QString::fromLatin1(text)"},
    // An address book's phone label, which falls back to itself when it has no text.
    {"Classes/compose/contacts/ContactsDocument.cpp", "label"},
    // The rows of a fixed table in the same file; the skin screen's test reads them.
    {"Classes/account/themes/SkinSettingsController.cpp", "choice.text"},
    // One default template per channel; the messages' test reads each.
    {"Classes/store/sharing/TellAFriendMessages.cpp", "defaultKey(channel)"},
    // The notices' keys, written at the calls in the same file.
    {"Classes/store/sharing/TellAFriendController.cpp", "titleKey"},
    {"Classes/store/sharing/TellAFriendController.cpp", "messageKey"},
};

struct Lookup
{
    QString file;
    int line = 0;
    std::optional<QString> key; // none: the argument is not a plain text
    QString argument;
};

// The character at `i`, or a null character outside the text.
QChar charAt(const QString &text, qsizetype i)
{
    return i >= 0 && i < text.size() ? text.at(i) : QChar();
}

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// An "R" that opens a raw text, alone or after an encoding prefix (uR"(...)").
bool isRawTextStart(const QString &source, qsizetype r)
{
    qsizetype p = r;
    while (p > 0 && isIdentifierChar(source.at(p - 1)))
        --p;
    const QString prefix = source.mid(p, r - p);
    return prefix.isEmpty() || prefix == u"u"_s || prefix == u"u8"_s || prefix == u"U"_s ||
           prefix == u"L"_s;
}

// Blanks out comments (keeping line breaks), so that lookups quoted in comments are not read.
QString withoutComments(const QString &source)
{
    QString out = source;
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = source.at(i);
        if (c == u'R' && charAt(source, i + 1) == u'"' && isRawTextStart(source, i)) {
            // A raw text runs to its own closing delimiter; quotes inside it close nothing.
            const qsizetype open = source.indexOf(u'(', i + 2);
            const QString close = u')' + source.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = open < 0 ? -1 : source.indexOf(close, open + 1);
            i = end < 0 ? n : end + close.size() - 1;
        } else if (c == u'"' || c == u'\'') {
            for (++i; i < n && source.at(i) != c; ++i) {
                if (source.at(i) == u'\\')
                    ++i;
            }
        } else if (c == u'/' && i + 1 < n && source.at(i + 1) == u'/') {
            for (; i < n && source.at(i) != u'\n'; ++i)
                out[i] = u' ';
        } else if (c == u'/' && i + 1 < n && source.at(i + 1) == u'*') {
            const qsizetype end = source.indexOf(u"*/"_s, i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            for (; i < stop; ++i) {
                if (source.at(i) != u'\n')
                    out[i] = u' ';
            }
            --i;
        }
    }
    return out;
}

void skipSpace(const QString &source, qsizetype &pos)
{
    while (pos < source.size() && source.at(pos).isSpace())
        ++pos;
}

// The first argument when it is a text written out in the source: C++ string literals, joined as
// the compiler joins adjacent ones, with or without a QString wrapper or suffix.
std::optional<QString> literalArgument(const QString &source, qsizetype pos)
{
    static const QStringList wrappers = {u"QStringLiteral("_s, u"QString::fromLatin1("_s,
                                         u"QString::fromUtf8("_s, u"QLatin1String("_s,
                                         u"QLatin1StringView("_s};
    int wrapped = 0;
    for (bool more = true; more;) {
        skipSpace(source, pos);
        more = false;
        for (const QString &wrapper : wrappers) {
            if (QStringView(source).mid(pos).startsWith(wrapper)) {
                pos += wrapper.size();
                ++wrapped;
                more = true;
                break;
            }
        }
    }
    std::optional<QString> text;
    for (;;) {
        skipSpace(source, pos);
        qsizetype p = pos;
        for (const QString &prefix : {u"u8"_s, u"u"_s, u"U"_s, u"L"_s}) {
            if (QStringView(source).mid(p).startsWith(prefix + u'"')) {
                p += prefix.size();
                break;
            }
        }
        if (p >= source.size() || source.at(p) != u'"')
            break;
        QString part;
        for (++p; p < source.size() && source.at(p) != u'"'; ++p) {
            if (source.at(p) != u'\\') {
                part += source.at(p);
                continue;
            }
            if (++p >= source.size())
                return std::nullopt;
            switch (source.at(p).unicode()) {
            case 'n':
                part += u'\n';
                break;
            case 't':
                part += u'\t';
                break;
            case '\\':
            case '"':
            case '\'':
                part += source.at(p);
                break;
            default:
                return std::nullopt; // an escape this reader does not know: reported, not guessed
            }
        }
        if (p >= source.size())
            return std::nullopt;
        text = text.value_or(QString()) + part;
        pos = p + 1;
    }
    if (!text)
        return std::nullopt;
    for (const QString &suffix : {u"_s"_s, u"_L1"_s}) {
        if (QStringView(source).mid(pos).startsWith(suffix) &&
            !isIdentifierChar(charAt(source, pos + suffix.size()))) {
            pos += suffix.size();
            break;
        }
    }
    for (int i = 0; i < wrapped; ++i) {
        skipSpace(source, pos);
        if (charAt(source, pos) != u')')
            return std::nullopt;
        ++pos;
    }
    skipSpace(source, pos);
    const QChar next = charAt(source, pos);
    if (next != u',' && next != u')')
        return std::nullopt; // a text joined with something else at run time
    return text;
}

// The first argument's source text with its blanks collapsed, for the report.
QString argumentText(const QString &source, qsizetype pos)
{
    int depth = 0;
    qsizetype end = pos;
    for (; end < source.size(); ++end) {
        const QChar c = source.at(end);
        if (c == u'(' || c == u'{' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && depth-- == 0)
            break;
        else if (c == u',' && depth == 0)
            break;
    }
    return source.mid(pos, end - pos).simplified().remove(u' ');
}

// A name preceded by a type ("QString localized(") declares the function rather than calling it.
bool isDeclaration(const QString &source, qsizetype start)
{
    qsizetype p = start - 1;
    while (p >= 0 && source.at(p).isSpace())
        --p;
    qsizetype end = p + 1;
    while (p >= 0 && isIdentifierChar(source.at(p)))
        --p;
    const QString word = source.mid(p + 1, end - p - 1);
    return !word.isEmpty() && word != u"return"_s && word != u"else"_s;
}

QList<Lookup> lookupsIn(const QString &file, const QString &rawSource)
{
    const QString source = withoutComments(rawSource);
    QList<Lookup> lookups;
    for (const LookupCall &call : kLookupCalls) {
        if (call.file && file != QLatin1String(call.file))
            continue;
        const QRegularExpression pattern(QString::fromLatin1(call.pattern));
        for (auto it = pattern.globalMatch(source); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (isDeclaration(source, match.capturedStart()))
                continue;
            const qsizetype argument = match.capturedEnd();
            lookups.append({file, int(source.left(match.capturedStart()).count(u'\n')) + 1,
                            literalArgument(source, argument), argumentText(source, argument)});
        }
    }
    return lookups;
}

QList<Lookup> lookupsInTheSourceTree()
{
    const QString root = QString::fromUtf8(KOLVO_SOURCE_DIR);
    QList<Lookup> lookups;
    for (const QString &folder : {u"Classes"_s, u"platform"_s}) {
        QDirIterator it(root + u'/' + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = path.mid(root.size() + 1);
            // The lookup's own definition.
            if (file.startsWith(u"platform/foundation/Localizer."_s))
                continue;
            QFile source(path);
            if (!source.open(QIODevice::ReadOnly))
                ADD_FAILURE() << "cannot read " << path.toStdString();
            lookups += lookupsIn(file, QString::fromUtf8(source.readAll()));
        }
    }
    return lookups;
}

QVariantMap stringsFile()
{
    QFile file(QStringLiteral(KOLVO_RESOURCES_DIR "/strings/en.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_TRUE(document.isObject()) << error.errorString().toStdString();
    return document.object().toVariantMap();
}

// The specifiers that Localizer::format fills, in order.
QStringList specifiers(const QString &text)
{
    static const QRegularExpression specifier(u"%(@|lld|qi|ld|d|i|u)"_s);
    QStringList found;
    for (auto it = specifier.globalMatch(QString(text).remove(u"%%"_s)); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

} // namespace

TEST(LocalizedKeysTest, TheSourceReaderFindsEveryFormOfLookup)
{
    const QString source = uR"cpp(
        QString localized(const char *key)
        {
            return Localizer::localizedString(QString::fromLatin1(key));
        }
        // Localizer::localizedString(u"commented out"_s)
        void f()
        {
            a(Localizer::localizedString(QStringLiteral("plain")));
            b(Localizer::localizedString(u"split over "
                                         "two lines"_s), 1);
            c(Localizer::localizedFormat(u"Copied %@ number"_s, {name}));
            d(localized("short \"hand\"\n"));
            e(Localizer::localizedString(prefix + u"_title"_s));
            f(Localizer::localizedString(u"joined"_s + suffix));
            /* Localizer::localizedString(u"in a block"_s) */
            g(QStringLiteral(R"re(["'/*])re"));
            h(Localizer::localizedString(u"after a raw text"_s));
        }
    )cpp"_s;
    const QList<Lookup> found = lookupsIn(u"Classes/shell/errors/ErrorHandler.cpp"_s, source);
    QStringList keys;
    QStringList runtime;
    for (const Lookup &lookup : found) {
        if (lookup.key)
            keys.append(*lookup.key);
        else
            runtime.append(lookup.argument);
    }
    EXPECT_EQ(keys, (QStringList{u"plain"_s, u"split over two lines"_s, u"after a raw text"_s,
                                 u"Copied %@ number"_s, u"short \"hand\"\n"_s}));
    EXPECT_EQ(runtime, (QStringList{u"QString::fromLatin1(key)"_s, u"prefix+u\"_title\"_s"_s,
                                    u"u\"joined\"_s+suffix"_s}));
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.front().line, 4);

    // Another file's function of the same name is not a lookup.
    EXPECT_TRUE(lookupsIn(u"Classes/engine/Other.cpp"_s, u"x(localized(\"a\"));"_s).isEmpty());
}

TEST(LocalizedKeysTest, EveryKeyTheCodeLooksUpHasAText)
{
    const QVariantMap strings = stringsFile();
    const QList<Lookup> lookups = lookupsInTheSourceTree();
    QStringList keys;
    for (const Lookup &lookup : lookups) {
        const std::string where = lookup.file.toStdString() + ":" + std::to_string(lookup.line);
        if (!lookup.key) {
            const bool known = std::any_of(
                std::begin(kRuntimeKeySites), std::end(kRuntimeKeySites), [&](const auto &site) {
                    return lookup.file == QLatin1String(site.file) &&
                           lookup.argument == QLatin1String(site.argument);
                });
            EXPECT_TRUE(known) << where << " looks up a key made at run time ("
                               << lookup.argument.toStdString()
                               << "): check its keys in this test and list the call as known";
            continue;
        }
        keys.append(*lookup.key);
        const QVariant text = strings.value(*lookup.key);
        EXPECT_TRUE(text.isValid()) << where << " looks up \"" << lookup.key->toStdString()
                                    << "\", which resources/strings/en.json lacks";
        // A key that names its own arguments must keep them, in order, in its text.
        if (text.isValid() && !specifiers(*lookup.key).isEmpty()) {
            EXPECT_EQ(specifiers(text.toString()), specifiers(*lookup.key))
                << where << " \"" << lookup.key->toStdString() << "\"";
        }
    }
    // The reader found the lookups of the account alerts, written in two different forms.
    EXPECT_TRUE(keys.contains(u"new_message_for_switching"_s));
    EXPECT_TRUE(keys.contains(
        u"Your account is no longer valid.  You will now be asked to register again"_s));
}

TEST(LocalizedKeysTest, NetworkErrorTextsHaveTexts)
{
    const QVariantMap strings = stringsFile();
    // A table without the keys makes every lookup answer its key.
    Localizer::setTable({{u"\u0001"_s, QString()}});
    QStringList keys;
    for (int code = 0; code >= -2000; --code) {
        const QString key = NetworkError::descriptionForURLErrorCode(code);
        if (!key.isEmpty())
            keys.append(key);
    }
    Localizer::setTable({});
    EXPECT_TRUE(keys.contains(u"The request timed out."_s));
    for (const QString &key : keys) {
        EXPECT_TRUE(strings.contains(key))
            << "resources/strings/en.json lacks \"" << key.toStdString() << "\"";
    }
}

TEST(LocalizedKeysTest, TheAccountAlertsReadAsSentences)
{
    Localizer::setTable({});
    // Shown as they are, without arguments: no specifier may be left in them.
    for (const QString &key :
         {u"new_message_for_switching"_s,
          u"Your account is no longer valid.  You will now be asked to register again"_s}) {
        const QString text = Localizer::localizedString(key);
        EXPECT_NE(text, key) << "a raw key would be shown";
        EXPECT_TRUE(specifiers(text).isEmpty()) << text.toStdString();
        EXPECT_TRUE(text.endsWith(u'.')) << text.toStdString();
    }
}
