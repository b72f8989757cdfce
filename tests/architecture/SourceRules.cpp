#include "SourceRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One string literal (adjacent literals joined) and the line it starts on.
struct Literal
{
    int line = 0;
    QString text;
};

// A file split into its code (comments and literals blanked, line breaks kept) and its string
// literals.
struct Lexed
{
    QStringList codeLines;
    QList<Literal> literals;
};

Lexed lex(const QString &source)
{
    Lexed lexed;
    QString code;
    int line = 1;
    // Where the last literal ended, so that "a" "b" joins into one.
    int lastLiteralEnd = -1;
    const qsizetype size = source.size();
    qsizetype i = 0;
    auto appendLiteral = [&](int startLine, const QString &text, qsizetype start) {
        bool adjacent = false;
        if (lastLiteralEnd >= 0 && !lexed.literals.isEmpty()) {
            adjacent = true;
            for (qsizetype k = lastLiteralEnd; k < start; ++k) {
                const QChar c = source.at(k);
                // Prefixes (u, u8, U, L, R) of the next literal and white space only.
                if (!c.isSpace() && c != u'u' && c != u'U' && c != u'L' && c != u'R' && c != u'8') {
                    adjacent = false;
                    break;
                }
            }
        }
        if (adjacent)
            lexed.literals.last().text += text;
        else
            lexed.literals.append({startLine, text});
    };
    while (i < size) {
        const QChar c = source.at(i);
        const QChar next = i + 1 < size ? source.at(i + 1) : QChar();
        if (c == u'/' && next == u'/') {
            while (i < size && source.at(i) != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            i += 2;
            while (i < size &&
                   !(source.at(i) == u'*' && i + 1 < size && source.at(i + 1) == u'/')) {
                if (source.at(i) == u'\n') {
                    code += u'\n';
                    ++line;
                }
                ++i;
            }
            i += 2;
            code += u' ';
            continue;
        }
        const bool raw =
            c == u'R' && next == u'"' &&
            (i == 0 || !(source.at(i - 1).isLetterOrNumber() || source.at(i - 1) == u'_') ||
             source.at(i - 1) == u'u' || source.at(i - 1) == u'U' || source.at(i - 1) == u'L' ||
             source.at(i - 1) == u'8');
        if (raw) {
            const qsizetype open = source.indexOf(u'(', i + 2);
            if (open < 0)
                break;
            const QString delimiter = source.mid(i + 2, open - i - 2);
            const QString close = u')' + delimiter + u'"';
            const qsizetype end = source.indexOf(close, open + 1);
            const qsizetype stop = end < 0 ? size : end;
            const int startLine = line;
            const QString text = source.mid(open + 1, stop - open - 1);
            line += int(text.count(u'\n'));
            code += QStringLiteral("\"\"") + QString(text.count(u'\n'), u'\n');
            appendLiteral(startLine, text, i);
            i = end < 0 ? size : end + close.size();
            lastLiteralEnd = int(i);
            continue;
        }
        // A quote after a digit separates digits (1'000); after a letter it opens a prefixed
        // character literal (u'x').
        if (c == u'"' || (c == u'\'' && !(i > 0 && source.at(i - 1).isDigit()))) {
            const QChar quote = c;
            const qsizetype start = i;
            const int startLine = line;
            QString text;
            ++i;
            while (i < size && source.at(i) != quote && source.at(i) != u'\n') {
                if (source.at(i) == u'\\' && i + 1 < size) {
                    text += source.at(i + 1);
                    i += 2;
                    continue;
                }
                text += source.at(i);
                ++i;
            }
            ++i;
            code += QString(quote) + quote;
            if (quote == u'"') {
                appendLiteral(startLine, text, start);
                lastLiteralEnd = int(i);
            }
            continue;
        }
        if (c == u'\n')
            ++line;
        code += c;
        ++i;
    }
    lexed.codeLines = code.split(u'\n');
    return lexed;
}

const QRegularExpression &sqliteCall()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bsqlite3_\w+\s*\()"));
    return pattern;
}

const QRegularExpression &networkManager()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bQNetworkAccessManager\b)"));
    return pattern;
}

// Threads and pools of one's own: background work goes through platform/foundation's worker.
const QRegularExpression &ownThreads()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\bQThreadPool\b|\bstd::j?thread\b|\bQtConcurrent\b|\bQThread::create\b)"));
    return pattern;
}

// The starts of SQL statements, in SQLite's upper case as this code writes them.
const QRegularExpression &sqlText()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\b(SELECT\s+(DISTINCT\s+)?[\w*(]|INSERT\s+(OR\s+\w+\s+)?INTO\b|REPLACE\s+INTO\b|)"
        R"(UPDATE\s+(OR\s+\w+\s+)?\S+\s+SET\b|DELETE\s+FROM\b|)"
        R"((BEGIN|COMMIT|END|ROLLBACK)(\s+(DEFERRED|IMMEDIATE|EXCLUSIVE))?\s+TRANSACTION\b|)"
        R"(^\s*(BEGIN|COMMIT|ROLLBACK)\s*;?\s*$|PRAGMA\s+\w|)"
        R"(CREATE\s+(TEMP\s+|TEMPORARY\s+|UNIQUE\s+|VIRTUAL\s+)?(TABLE|INDEX|VIEW|TRIGGER)\b|)"
        R"(DROP\s+(TABLE|INDEX|VIEW|TRIGGER)\b|ALTER\s+TABLE\b|VACUUM\b|SAVEPOINT\s+\w))"));
    return pattern;
}

// A std::function kept in static storage, or a static setter that fills one: a way up that goes
// around the hook interfaces.
const QRegularExpression &staticFunctionSlot()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\bstatic\b[^;{}()]*?\bstd::function\s*<|)"
                       R"(\bstatic\s+void\s+set\w*\s*\([^;{}]*?\bstd::function\s*<)"));
    return pattern;
}

// A test seam says so in its name; the product never sets it.
const QRegularExpression &testSeamName()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\w+ForTesting\b)"));
    return pattern;
}

// A connection of the screen's own, or a lazy getter left to open one (a member call; a
// factory such as SettingsUpdater::settingsUpdaterWithDb reads nothing on the calling thread).
const QRegularExpression &screenDatabase()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\bSqliteConnection\b|(->|\.)\s*\w+WithDb\s*\(\s*(nullptr|NULL|0)\s*\))"));
    return pattern;
}

// A lazy getter left to open a connection of its own on the calling thread (a member call, as
// above).
const QRegularExpression &lazyGetterWithoutConnection()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((->|\.)\s*\w+WithDb\s*\(\s*(nullptr|NULL|0)\s*\))"));
    return pattern;
}

// Statements that begin, end or mark a transaction: SqliteTransaction alone writes them. A
// trigger's body (BEGIN followed by its statements) is no transaction.
const QRegularExpression &transactionText()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(\b(BEGIN(\s+(DEFERRED|IMMEDIATE|EXCLUSIVE))?(\s+TRANSACTION)?\s*(;|$)|)"
        R"(COMMIT(\s+TRANSACTION)?\s*(;|$)|END\s+TRANSACTION\b|)"
        R"(ROLLBACK(\s+TRANSACTION)?\s*(;|$|TO\b)|SAVEPOINT\s+\w|RELEASE\s+(SAVEPOINT\s+)?\w))"));
    return pattern;
}

// The error of a connection that did not open, built by hand from its open result instead of
// StoreError::couldNotOpen (which never answers SQLITE_OK for it).
const QRegularExpression &openErrorByHand()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\{\s*\w+\s*(\.|->)\s*openResult\s*\(\s*\))"));
    return pattern;
}

} // namespace

QString SourceRules::Violation::toString() const
{
    return QStringLiteral("%1:%2: %3: %4").arg(file).arg(line).arg(rule, text.trimmed());
}

QStringList SourceRules::sourceFiles(const QString &root)
{
    QStringList files;
    const QDir dir(root);
    for (const QString &folder : {QStringLiteral("Classes"), QStringLiteral("platform")}) {
        QDirIterator it(dir.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(dir.relativeFilePath(it.next()));
    }
    if (QFileInfo::exists(dir.filePath(QStringLiteral("main.cpp"))))
        files.append(QStringLiteral("main.cpp"));
    files.sort();
    return files;
}

bool SourceRules::isStoreFile(const QString &relativePath, const QString &text)
{
    if (relativePath.startsWith(QLatin1String("Classes/shell/store/")))
        return true;
    if (!relativePath.startsWith(QLatin1String("Classes/engine/")) &&
        !relativePath.startsWith(QLatin1String("Classes/conversations/")))
        return false;
    const QString name = QFileInfo(relativePath).completeBaseName();
    static const QRegularExpression storeName(QStringLiteral(R"(^(\w+Store|StoreStatement)$)"));
    if (!storeName.match(name).hasMatch())
        return false;
    // The file must hold the class it is named after.
    const QRegularExpression holdsClass(
        QStringLiteral(R"(\bclass\s+%1\b|\b%1::)").arg(QRegularExpression::escape(name)));
    return holdsClass.match(text).hasMatch();
}

bool SourceRules::isPlainValueScreenFile(const QString &relativePath)
{
    const QString name = QFileInfo(relativePath).completeBaseName();
    if (relativePath.startsWith(QLatin1String("Classes/conversations/thread/"))) {
        static const QRegularExpression worker(QStringLiteral(R"(^\w+(Store|Snapshot)$)"));
        return !worker.match(name).hasMatch();
    }
    return relativePath.startsWith(QLatin1String("Classes/compose/")) &&
           name.startsWith(QLatin1String("ComposeController2"));
}

bool SourceRules::isScreenFolderFile(const QString &relativePath)
{
    static const QStringList folders{
        QStringLiteral("Classes/account/"), QStringLiteral("Classes/compose/"),
        QStringLiteral("Classes/conversations/"), QStringLiteral("Classes/store/")};
    static const QRegularExpression worker(QStringLiteral(R"(^\w+(Store|Snapshot)$)"));
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString &folder) { return relativePath.startsWith(folder); }) &&
           !worker.match(QFileInfo(relativePath).completeBaseName()).hasMatch();
}

QList<SourceRules::Violation> SourceRules::violationsInFile(const QString &relativePath,
                                                            const QString &text)
{
    QList<Violation> violations;
    const Lexed lexed = lex(text);
    const bool store = isStoreFile(relativePath, text);
    const bool network = relativePath.startsWith(QLatin1String("platform/net/"));
    // The social network's SDK writes queries in the network's own language, run by its servers.
    const bool remoteQueries =
        relativePath.startsWith(QLatin1String("platform/services/SocialNetwork"));
    // Matched over the whole text, since a call may break its line before the parenthesis.
    const QString code = lexed.codeLines.join(u'\n');
    const auto lineAt = [&code](qsizetype offset) {
        return int(QStringView(code).left(offset).count(u'\n')) + 1;
    };
    const auto lineText = [&lexed](int line) {
        return lexed.codeLines.value(line - 1);
    };
    if (!store) {
        auto calls = sqliteCall().globalMatch(code);
        while (calls.hasNext()) {
            const int line = lineAt(calls.next().capturedStart());
            violations.append({relativePath, line, QStringLiteral("sqlite-call"), lineText(line)});
        }
    }
    if (!network) {
        auto names = networkManager().globalMatch(code);
        while (names.hasNext()) {
            const int line = lineAt(names.next().capturedStart());
            violations.append(
                {relativePath, line, QStringLiteral("network-manager"), lineText(line)});
        }
    }
    if (relativePath.startsWith(QLatin1String("Classes/"))) {
        auto slotMatches = staticFunctionSlot().globalMatch(code);
        while (slotMatches.hasNext()) {
            const qsizetype start = slotMatches.next().capturedStart();
            // The whole declaration, up to its end or its body.
            qsizetype end = start;
            while (end < code.size() && code.at(end) != u';' && code.at(end) != u'{')
                ++end;
            if (testSeamName().match(QStringView(code).mid(start, end - start)).hasMatch())
                continue;
            const int line = lineAt(start);
            violations.append(
                {relativePath, line, QStringLiteral("static-function-slot"), lineText(line)});
        }
    }
    if (isPlainValueScreenFile(relativePath) || isScreenFolderFile(relativePath)) {
        auto uses = (isPlainValueScreenFile(relativePath) ? screenDatabase()
                                                          : lazyGetterWithoutConnection())
                        .globalMatch(code);
        while (uses.hasNext()) {
            const int line = lineAt(uses.next().capturedStart());
            violations.append(
                {relativePath, line, QStringLiteral("screen-database"), lineText(line)});
        }
    }
    if (store &&
        !relativePath.startsWith(QLatin1String("Classes/shell/store/SqliteTransaction."))) {
        for (const Literal &literal : lexed.literals) {
            if (transactionText().match(literal.text).hasMatch())
                violations.append(
                    {relativePath, literal.line, QStringLiteral("transaction-text"), literal.text});
        }
    }
    if (relativePath != QLatin1String("Classes/shell/store/StoreResult.cpp")) {
        auto built = openErrorByHand().globalMatch(code);
        while (built.hasNext()) {
            const int line = lineAt(built.next().capturedStart());
            violations.append(
                {relativePath, line, QStringLiteral("open-error-by-hand"), lineText(line)});
        }
    }
    if (!relativePath.startsWith(QLatin1String("platform/foundation/"))) {
        auto threads = ownThreads().globalMatch(code);
        while (threads.hasNext()) {
            const int line = lineAt(threads.next().capturedStart());
            violations.append({relativePath, line, QStringLiteral("own-thread"), lineText(line)});
        }
    }
    if (!store && !remoteQueries) {
        for (const Literal &literal : lexed.literals) {
            if (sqlText().match(literal.text).hasMatch())
                violations.append(
                    {relativePath, literal.line, QStringLiteral("sql-text"), literal.text});
        }
    }
    return violations;
}

QList<SourceRules::Violation> SourceRules::violationsUnder(const QString &root)
{
    QList<Violation> violations;
    const QDir dir(root);
    for (const QString &relativePath : sourceFiles(root)) {
        QFile file(dir.filePath(relativePath));
        if (!file.open(QIODevice::ReadOnly)) {
            violations.append({relativePath, 0, QStringLiteral("unreadable"), file.errorString()});
            continue;
        }
        violations += violationsInFile(relativePath, QString::fromUtf8(file.readAll()));
    }
    return violations;
}
