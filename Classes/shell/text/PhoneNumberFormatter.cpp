/*
 * Lays out a number by trying a country's patterns in order on its phone-pad characters. format()
 * strips the input once, hands each pattern to applyPattern() with a fresh result and stops at the
 * first one that uses up the number. The table is filled in the constructor and only read
 * afterwards.
 */
#include "PhoneNumberFormatter.h"

// List order decides between patterns. For "us" the seven-digit layout stands before the ten-digit
// one, so 5551234 gives 555-1234, while 55512345 no longer fits it and becomes (555) 123-45.
PhoneNumberFormatter::PhoneNumberFormatter()
{
    // The "uk" key is kept as the table has it, although the locale code of the United Kingdom
    // is "gb".
    m_patterns.insert(QStringLiteral("us"),
                      {QStringLiteral("+1 (###) ###-####"), QStringLiteral("1 (###) ###-####"),
                       QStringLiteral("011 $"), QStringLiteral("###-####"),
                       QStringLiteral("(###) ###-####")});
    // "00 $" must precede the "0###" layouts, because # takes a zero as well and would claim an
    // international prefix.
    m_patterns.insert(QStringLiteral("uk"),
                      {QStringLiteral("+44 ##########"), QStringLiteral("00 $"),
                       QStringLiteral("0### - ### ####"), QStringLiteral("0## - #### ####"),
                       QStringLiteral("0#### - ######")});
    m_patterns.insert(QStringLiteral("jp"),
                      {QStringLiteral("+81 ############"), QStringLiteral("001 $"),
                       QStringLiteral("(0#) #######"), QStringLiteral("(0#) #### ####")});
}

QString PhoneNumberFormatter::format(const QString &number, const QString &withLocale) const
{
    const auto found = m_patterns.constFind(withLocale);
    if (found == m_patterns.constEnd())
        return number;
    const QString stripped = strip(number);
    for (const QString &pattern : *found) {
        // Fresh for each pattern: a failed attempt leaves behind the characters it had already
        // appended.
        QString result;
        if (applyPattern(pattern, stripped, &result))
            return result.isEmpty() ? stripped : result;
    }
    return stripped;
}

// Walks pattern and number together; succeeds when the whole number was used. A pattern that
// is longer than the number still succeeds, which gives the partial layout while typing.
bool PhoneNumberFormatter::applyPattern(const QString &pattern, const QString &number,
                                        QString *result)
{
    qsizetype p = 0;
    qsizetype n = 0;
    while (p < pattern.size() && n < number.size()) {
        const QChar patternChar = pattern.at(p);
        const QChar numberChar = number.at(n);
        if (patternChar == u'$') {
            result->append(numberChar);
            ++n;
        } else if (patternChar == u'#') {
            // # is a phone-pad character too, so this branch comes before the literal test below;
            // in the other order a pattern would demand a typed #.
            if (numberChar < u'0' || numberChar > u'9')
                return false;
            result->append(numberChar);
            ++p;
            ++n;
        } else if (canBeInputByPhonePad(patternChar)) {
            if (numberChar != patternChar)
                return false;
            result->append(numberChar);
            ++p;
            ++n;
        } else {
            result->append(patternChar);
            if (numberChar == patternChar)
                ++n;
            ++p;
        }
    }
    return n == number.size();
}

QString PhoneNumberFormatter::strip(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        if (canBeInputByPhonePad(character))
            result.append(character);
    }
    return result;
}

bool PhoneNumberFormatter::canBeInputByPhonePad(QChar character)
{
    return (character >= u'0' && character <= u'9') || character == u'*' || character == u'#' ||
           character == u'+';
}
