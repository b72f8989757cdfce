/*
 * Exercises the PropertyList reader and writer through round trips, exact output, binary lists
 * assembled object by object, and damaged input. Values go through writeXml or BinaryPlistBuilder
 * into bytes, come back through read or readFile, and are compared by expectSameTree, which checks
 * kinds as well as contents. The failure tests look for an invalid QVariant from reading, an empty
 * array from writeXml and false from writeFile. Binary damage is made either by patching a small
 * valid list or by adding raw object bytes through the builder, so the rest of the layout stays
 * well formed.
 */
#include "platform/foundation/PropertyList.h"
#include "tests/platform/BinaryPlistBuilder.h"
#include "tests/support/TempEnvironment.h"

#include <QColor>
#include <QDateTime>
#include <QFile>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The temporary QDebug is destroyed at the end of its statement, which flushes its stream, so the
// text is complete before it is returned. In failure messages this runs only when the check fails,
// because gtest skips the streamed operands of a check that passes.
QString describe(const QVariant &value)
{
    QString text;
    QDebug(&text) << value;
    return text;
}

// Compares two value trees including each value's kind, so that an integer read back as a real
// or a dictionary read back as a list is caught.
void expectSameTree(const QVariant &actual, const QVariant &expected, const QString &path = "root")
{
    // A kind mismatch ends only this call, since ASSERT returns from the current function and the
    // caller goes on with the siblings. The comparison is strict: an int 1 does not match a qint64
    // 1, so expected trees must spell out the 64-bit type.
    ASSERT_EQ(actual.typeId(), expected.typeId())
        << qPrintable(path) << ": " << qPrintable(describe(actual)) << " vs "
        << qPrintable(describe(expected));
    switch (expected.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // Comparing the sorted key lists first means the lookup below always finds an entry, so a
        // missing key is reported here and not as an invalid value further down.
        ASSERT_EQ(a.keys(), e.keys()) << qPrintable(path);
        for (auto it = e.constBegin(); it != e.constEnd(); ++it)
            expectSameTree(a.value(it.key()), it.value(), path + "." + it.key());
        break;
    }
    case QMetaType::QVariantList: {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        // The equal size keeps a.at(i) in range, because the loop bound is taken from the expected
        // list.
        ASSERT_EQ(a.size(), e.size()) << qPrintable(path);
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTree(a.at(i), e.at(i), path + "[" + QString::number(i) + "]");
        break;
    }
    case QMetaType::Double:
        // NaN never equals itself, so it needs its own check. Ordinary equality also treats 0.0
        // and -0.0 as the same, so a test that cares about the sign of zero has to look at the
        // sign bit separately.
        if (std::isnan(expected.toDouble()))
            EXPECT_TRUE(std::isnan(actual.toDouble())) << qPrintable(path);
        else
            EXPECT_EQ(actual.toDouble(), expected.toDouble()) << qPrintable(path);
        break;
    default:
        // Equality here is looser than it looks for two kinds: a null QString equals an empty one,
        // and two QDateTime values are equal when they name the same instant, whatever their time
        // spec. Tests check those properties on their own where they matter.
        EXPECT_TRUE(actual == expected) << qPrintable(path) << ": " << qPrintable(describe(actual))
                                        << " vs " << qPrintable(describe(expected));
    }
}

QDateTime utcTime(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// Trailer fields, counted from the start of the 32-byte trailer.
enum TrailerField {
    // The enum is unscoped so that a field can be added straight to a byte position. The two size
    // fields are one byte wide and the other three are eight bytes wide.
    OffsetSize = 6,
    RefSize = 7,
    ObjectCount = 8,
    TopObject = 16,
    TableOffset = 24
};

// Works on its own copy, so one valid list can serve many cases. The replacement has the same
// width as the field, so the length and all other positions stay put; in a 50-byte list the
// trailer starts at 18 and TopObject is written at 18 + 16 = 34.
QByteArray patchedTrailer(QByteArray bytes, TrailerField field, quint64 value)
{
    const int width = field == OffsetSize || field == RefSize ? 1 : 8;
    bytes.replace(bytes.size() - 32 + field, width, bigEndian(value, width));
    return bytes;
}

// A small valid list: the array ["a", 1].
QByteArray smallBinaryList()
{
    // Builder calls return object numbers counted from 0 in the order of adding, so the text is 0,
    // the integer 1 and the array 2. Tests that patch this list rely on there being exactly three
    // objects.
    BinaryPlistBuilder plist;
    const int text = plist.ascii("a");
    const int one = plist.integer(1, 1);
    return plist.build(plist.array({text, one}));
}

// Every value a reader may answer is one of the documented kinds.
bool hasOnlyPropertyListKinds(const QVariant &value)
{
    // Recurses through maps and lists and fails on the first foreign kind. An invalid element
    // inside a container is accepted, but an invalid value passed in directly falls to the default
    // branch and gives false, so callers test isValid first.
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        for (const QVariant &element : value.toMap())
            if (element.isValid() && !hasOnlyPropertyListKinds(element))
                return false;
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &element : value.toList())
            if (element.isValid() && !hasOnlyPropertyListKinds(element))
                return false;
        return true;
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QDateTime:
        // A date counts only when it is expressed in UTC; the same instant in local time or with
        // an offset is refused.
        return value.toDateTime().timeSpec() == Qt::UTC;
    default:
        return false;
    }
}

} // namespace

// Adds no members of its own; it gives the tests below their shared suite name, and gtest
// constructs a new instance for each of them.
class PropertyListTest : public TempEnvironment
{
};

TEST_F(PropertyListTest, XmlRoundTripKeepsEveryKindNestingAndText)
{
    // Holds each byte value once, so the base64 text must carry zero bytes and bytes above 127. As
    // 256 is 85 * 3 + 1, the encoding also ends in two padding characters.
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += char(i);
    // Several entries sit at an edge. 9007199254740993 is 2^53 + 1, which a detour through double
    // would turn into ...992. The minimum qint64 has no positive counterpart, so parsing the
    // digits and then negating would overflow. An XML parser turns a literal carriage return and
    // line feed into a single line feed, so "\r\n" survives only if the carriage return is written
    // as a character reference.
    const QVariantMap value{
        {"text", QStringLiteral("a < b & c > d \"quoted\" 'single' é 日本 😀\r\n\tend")},
        {"empty text", QStringLiteral("")},
        {"key with <markup> & ünïcode", QStringLiteral("v")},
        {"int", 42},
        {"uint", 7u},
        {"max", std::numeric_limits<qint64>::max()},
        {"min", std::numeric_limits<qint64>::min()},
        {"negative", -17},
        {"unsigned fits", quint64(9007199254740993ULL)},
        {"real", 0.1},
        {"float", 1.5f},
        {"tiny", -1e-300},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"negative infinity", -std::numeric_limits<double>::infinity()},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"yes", true},
        {"no", false},
        {"data", allBytes},
        {"empty data", QByteArray()},
        {"date", utcTime(2011, 5, 3, 12, 0, 0)},
        {"list", QVariantList{1, QStringLiteral("two"),
                              QVariantList{QVariantMap{{"deep", QVariantList{}}}}, QVariantMap{}}},
        {"strings", QStringList{"x", "y"}},
    };
    const QByteArray xml = PropertyList::writeXml(value);
    ASSERT_FALSE(xml.isEmpty());

    QByteArray emptyBytes("");
    // States the kinds after reading, which are fewer than those accepted for writing: int,
    // unsigned int and quint64 come back as qint64, float as double, and QStringList as
    // QVariantList. 1.5f is exact in binary, so widening it gives exactly 1.5.
    const QVariantMap expected{
        {"text", QStringLiteral("a < b & c > d \"quoted\" 'single' é 日本 😀\r\n\tend")},
        {"empty text", QStringLiteral("")},
        {"key with <markup> & ünïcode", QStringLiteral("v")},
        {"int", qint64(42)},
        {"uint", qint64(7)},
        {"max", std::numeric_limits<qint64>::max()},
        {"min", std::numeric_limits<qint64>::min()},
        {"negative", qint64(-17)},
        {"unsigned fits", qint64(9007199254740993LL)},
        {"real", 0.1},
        {"float", 1.5},
        {"tiny", -1e-300},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"negative infinity", -std::numeric_limits<double>::infinity()},
        {"nan", std::numeric_limits<double>::quiet_NaN()},
        {"yes", true},
        {"no", false},
        {"data", allBytes},
        {"empty data", emptyBytes},
        {"date", utcTime(2011, 5, 3, 12, 0, 0)},
        {"list", QVariantList{qint64(1), QStringLiteral("two"),
                              QVariantList{QVariantMap{{"deep", QVariantList{}}}}, QVariantMap{}}},
        {"strings", QVariantList{QStringLiteral("x"), QStringLiteral("y")}},
    };
    const QVariant reread = PropertyList::read(xml);
    expectSameTree(reread, expected);
    // The tree comparison cannot tell a null string from an empty one, so the difference is
    // checked here.
    EXPECT_FALSE(reread.toMap().value("empty text").toString().isNull());
    // Checked apart from the tree, since the same instant in local time would have compared equal.
    EXPECT_EQ(reread.toMap().value("date").toDateTime().timeSpec(), Qt::UTC);
}

TEST_F(PropertyListTest, XmlRoundTripKeepsALeadingZeroWidthNoBreakSpaceAndTheSignOfZero)
{
    // U+FEFF at the start of a piece of text can be taken for a byte order mark and dropped during
    // decoding. The entries place it at the start, doubled, alone and in the middle, where it must
    // survive as ordinary text.
    const QString bom(QChar(0xFEFF));
    // Texts that differ from another only by a leading U+FEFF stay apart, as keys and as values.
    const QVariantMap value{
        {"a", QStringLiteral("plain")},
        {bom + "a", bom + "marked"},
        {bom, bom},
        {"doubled", bom + bom + "x"},
        {"inside", "x" + bom + "y"},
        {"list", QVariantList{bom, bom + "z", -0.0}},
        {"negative zero", -0.0},
        {"zero", 0.0},
    };
    const QByteArray xml = PropertyList::writeXml(value);
    ASSERT_FALSE(xml.isEmpty());
    const QVariant reread = PropertyList::read(xml);
    // Losing the leading mark would make the second key equal to "a", and the map would shrink
    // from 8 entries to 7. The size check stops there and prints the document.
    ASSERT_EQ(reread.toMap().size(), value.size()) << xml.constData();
    expectSameTree(reread, value);
    // Both places a negative zero can sit, directly in a map and inside a list, are checked by
    // sign bit, because -0.0 == 0.0 lets a lost sign through the tree comparison.
    for (const QVariant &zero :
         {reread.toMap().value("negative zero"), reread.toMap().value("list").toList().value(2)}) {
        EXPECT_TRUE(std::signbit(zero.toDouble())) << xml.constData();
    }
    // The counterpart check: a plain zero must not pick up a minus sign.
    EXPECT_FALSE(std::signbit(reread.toMap().value("zero").toDouble()));
    // A second pass writes the same document.
    EXPECT_EQ(PropertyList::writeXml(reread), xml);
}

TEST_F(PropertyListTest, XmlOutputIsAStandardEscapedSortedDocument)
{
    // The keys are given out of order and come out as a, b, c, the order of QVariantMap. The date
    // carries 999 milliseconds, which the output drops without rounding up, so the text still
    // reads 12:00:00Z.
    const QVariantMap value{{"b", QStringLiteral("x & <y>")},
                            {"a", QVariantList{true, utcTime(2011, 5, 3, 12, 0, 0, 999)}},
                            {"c", QByteArray("hi")}};
    const QString xml = QString::fromUtf8(PropertyList::writeXml(value));
    // Compared as a whole, so any change to indentation, escaping, self-closing booleans or the
    // final newline shows up here. "hi" is two bytes, hence the single padding character in aGk=.
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<plist version=\"1.0\">\n"
                                  "<dict>\n"
                                  "\t<key>a</key>\n"
                                  "\t<array>\n"
                                  "\t\t<true/>\n"
                                  "\t\t<date>2011-05-03T12:00:00Z</date>\n"
                                  "\t</array>\n"
                                  "\t<key>b</key>\n"
                                  "\t<string>x &amp; &lt;y&gt;</string>\n"
                                  "\t<key>c</key>\n"
                                  "\t<data>aGk=</data>\n"
                                  "</dict>\n"
                                  "</plist>\n"));
}

TEST_F(PropertyListTest, ReadsHandWrittenXmlWithCommentsCdataAndWrappedData)
{
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- written by hand -->
<plist version="1.0">
  <dict>
    <key>name</key> <!-- a comment between key and value -->
    <string><![CDATA[<raw> & text]]> tail</string>
    <key>count</key><integer> -12 </integer>
    <key>ratio</key><real>2.5e3</real>
    <key>when</key><date>2011-05-03T14:00:00+02:00</date>
    <key>no zone</key><date>2011-05-03T12:00:00</date>
    <key>blob</key>
    <data>
        AAEC
        /w==
    </data>
    <key>empty</key><string/>
    <key>items</key><array><true/><false></false><dict/></array>
  </dict>
</plist>
)";
    // The name joins a CDATA section with the plain text after it, and the integer loses its
    // surrounding blanks. 14:00 at +02:00 becomes 12:00 UTC, while a time with no zone is taken as
    // UTC already. AAEC decodes to 00 01 02 and /w== to ff, with the line break and indentation
    // between them ignored.
    const QVariantMap expected{
        {"name", QStringLiteral("<raw> & text tail")},
        {"count", qint64(-12)},
        {"ratio", 2500.0},
        {"when", utcTime(2011, 5, 3, 12, 0, 0)},
        {"no zone", utcTime(2011, 5, 3, 12, 0, 0)},
        {"blob", QByteArray("\x00\x01\x02\xff", 4)},
        {"empty", QStringLiteral("")},
        {"items", QVariantList{true, false, QVariantMap{}}},
    };
    expectSameTree(PropertyList::read(xml), expected);
}

TEST_F(PropertyListTest, ReadsBinaryListsOfEveryKindWithAnyOffsetAndReferenceWidth)
{
    const QString unicode = QStringLiteral("héllo 日本 😀");
    const QByteArray longData(20, '\x5A');
    const QByteArray longAscii(40, 'q');
    const QDateTime date = utcTime(2011, 5, 3, 12, 0, 0, 500);
    // Binary lists store dates as seconds from the start of 2001 in UTC, here 326116800.5. The
    // half second is exact in a double, so the milliseconds can be compared without tolerance.
    const double dateSeconds = utcTime(2001, 1, 1, 0, 0, 0).msecsTo(date) / 1000.0;

    // Integers of one, two and four bytes are unsigned, so the byte 0xC8 reads as 200 and not -56,
    // and four 0xFF bytes read as 4294967295. Eight-byte integers are signed, which gives -5 and
    // the minimum. The strings of 20 and 40 bytes exceed the 14 that fit in a marker, so they
    // exercise the separate length field.
    const QVariantMap expected{
        {"int8", qint64(200)},
        {"int16", qint64(0x1234)},
        {"int32", qint64(4294967295LL)},
        {"int64", qint64(-5)},
        {"int128", qint64(42)},
        {"min", std::numeric_limits<qint64>::min()},
        {"float", 1.5},
        {"double", -2.25},
        {"yes", true},
        {"no", false},
        {"date", date},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"long data", longData},
        {"ascii", QStringLiteral("hello")},
        {"long ascii", QString::fromLatin1(longAscii)},
        {"utf16", unicode},
        {"nested",
         QVariantList{QVariantMap{{"inner", QVariantList{qint64(1), QStringLiteral("x")}}},
                      QVariantList{}, QVariantMap{}}},
        {"shared", QVariantList{QStringLiteral("hello"), QStringLiteral("hello")}},
    };

    // The list is longer than 255 bytes, so 2 is the narrowest offset width that works.
    const std::pair<int, int> widths[] = {{2, 1}, {2, 2}, {4, 2}, {8, 8}};
    // Each pass rebuilds the same content with other widths and expects the same tree. The list
    // has fewer than 256 objects, so one-byte references are enough even where offsets need two
    // bytes.
    for (const auto &[offsetSize, refSize] : widths) {
        SCOPED_TRACE(QString("offset size %1, reference size %2")
                         .arg(offsetSize)
                         .arg(refSize)
                         .toStdString());
        BinaryPlistBuilder plist(offsetSize, refSize);
        QList<std::pair<int, int>> entries;
        // Collects key and value object numbers for the top dictionary. The value object is
        // created while the argument is evaluated, before the key, which is harmless because
        // entries are tied together by number and not by position.
        const auto add = [&](const char *key, int object) {
            entries.append({plist.ascii(key), object});
        };
        add("int8", plist.integer(1, 200));
        add("int16", plist.integer(2, 0x1234));
        add("int32", plist.integer(4, 4294967295LL));
        add("int64", plist.integer(8, -5));
        add("int128", plist.integer(16, 42));
        add("min", plist.integer(8, std::numeric_limits<qint64>::min()));
        add("float", plist.real32(1.5f));
        add("double", plist.real64(-2.25));
        add("yes", plist.boolean(true));
        add("no", plist.boolean(false));
        add("date", plist.date(dateSeconds));
        add("data", plist.data(QByteArray("\x00\x01\xff", 3)));
        add("long data", plist.data(longData));
        // One string object is used three times, as the value of "ascii" and as both elements of
        // "shared", so the reader must cope with several references to the same object.
        const int hello = plist.ascii("hello");
        add("ascii", hello);
        add("long ascii", plist.ascii(longAscii));
        add("utf16", plist.utf16(unicode));
        const int inner = plist.array({plist.integer(1, 1), plist.utf16("x")});
        const int innerDict = plist.dict({{plist.ascii("inner"), inner}});
        add("nested", plist.array({innerDict, plist.array({}), plist.dict({})}));
        add("shared", plist.array({hello, hello}));
        const QByteArray bytes = plist.build(plist.dict(entries));

        expectSameTree(PropertyList::read(bytes), expected);
        const QString path = tempPath("binary.plist");
        QFile file(path);
        // WriteOnly empties an existing file, so the same name can be used for each width without
        // leftovers from the pass before. The file is closed before reading so that the buffered
        // bytes are on disk.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        expectSameTree(PropertyList::readFile(path), expected);
    }
}

TEST_F(PropertyListTest, SharedObjectsAreDecodedOnceSoNestedSharingStaysCheap)
{
    // Forty levels of arrays that each hold the next level twice: 2^40 paths, 41 objects.
    BinaryPlistBuilder plist;
    // Each step passes the same object number twice, so the file grows by one small array per
    // level while the number of paths doubles. A reader that decoded per reference would not
    // finish.
    int level = plist.integer(1, 7);
    for (int i = 0; i < 40; ++i)
        level = plist.array({level, level});
    QVariant value = PropertyList::read(plist.build(level));
    ASSERT_TRUE(value.isValid());
    // Follows a single path, taking the second element each time because that is the repeated
    // reference. Comparing or printing the whole tree would visit all 2^40 paths, so
    // expectSameTree and describe must not be used on this value.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(value.toList().size(), 2);
        value = value.toList().at(1);
    }
    EXPECT_EQ(value, QVariant(qint64(7)));
}

TEST_F(PropertyListTest, MalformedInputReadsAsInvalid)
{
    const QByteArray valid = smallBinaryList();
    // If the base list did not read, the patched cases below would pass for the wrong reason.
    ASSERT_TRUE(PropertyList::read(valid).isValid());
    const int trailer = int(valid.size()) - 32;
    // The three one-byte offsets sit directly before the trailer. With 8 header bytes and objects
    // of 2, 2 and 3 bytes, the table starts at 15 and the trailer at 18.
    const quint64 tableOffset = quint64(trailer) - 3;

    // Wraps the objects made by the callback in a correct header, offset table and trailer, with
    // the returned object on top, so that a rejection comes from the object itself.
    const auto binary = [](const std::function<int(BinaryPlistBuilder &)> &fill) {
        BinaryPlistBuilder plist;
        const int top = fill(plist);
        return plist.build(top);
    };
    // Gives the requested number of one-element arrays around an integer. It serves both sides of
    // the depth limit: 200 levels must fail and 100 must read.
    const auto nestedArrays = [](int depth) {
        BinaryPlistBuilder plist;
        int level = plist.integer(1, 1);
        for (int i = 0; i < depth; ++i)
            level = plist.array({level});
        return plist.build(level);
    };

    // Each entry pairs a name for the failure message with its bytes. Edits go through copies of
    // the valid list, and lengths that matter are chosen so that careless arithmetic would wrap or
    // run past the object area.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty input", QByteArray()},
        {"garbage bytes", QByteArray("\x00\xff\x13\x37garbage\x01\x02", 13)},
        {"wrong magic", QByteArray(valid).replace(0, 8, "bplist01")},
        {"other magic", QByteArray(valid).replace(0, 8, "xplist00")},
        {"header only", QByteArray("bplist00")},
        {"trailer truncated by one byte", valid.chopped(1)},
        {"trailer truncated by half", valid.chopped(16)},
        {"offset table past the end", patchedTrailer(valid, TableOffset, quint64(valid.size()))},
        {"offset table inside the header", patchedTrailer(valid, TableOffset, 4)},
        {"offset table overlapping the trailer",
         patchedTrailer(valid, TableOffset, quint64(trailer) - 1)},
        {"object offset past the objects",
         QByteArray(valid).replace(int(tableOffset), 1, QByteArray(1, char(tableOffset)))},
        {"object offset inside the header", QByteArray(valid).replace(int(tableOffset), 1, "\x02")},
        {"top object out of range", patchedTrailer(valid, TopObject, 3)},
        {"no objects", patchedTrailer(valid, ObjectCount, 0)},
        {"object count overflowing", patchedTrailer(valid, ObjectCount, ~quint64(0))},
        {"offset size zero", patchedTrailer(valid, OffsetSize, 0)},
        {"reference size nine", patchedTrailer(valid, RefSize, 9)},
        {"reference to a missing object", binary([](BinaryPlistBuilder &p) {
             // Only objects 0 and 1 exist when this array refers to 7, and the array itself
             // becomes object 1.
             return p.array({p.boolean(true), 7});
         })},
        {"array containing itself", binary([](BinaryPlistBuilder &p) { return p.array({0}); })},
        {"indirect cycle", binary([](BinaryPlistBuilder &p) {
             // The key is object 0, so the dictionary can name object 2 before the array with that
             // number has been added.
             const int key = p.ascii("k");
             p.dict({{key, 2}});  // 1: {"k": array}
             return p.array({1}); // 2: [dict]
         })},
        {"dictionary with a number key", binary([](BinaryPlistBuilder &p) {
             return p.dict({{p.integer(1, 1), p.boolean(true)}});
         })},
        {"string longer than the file", binary([](BinaryPlistBuilder &p) {
             // The marker 0x5f is an ASCII string whose length follows as an integer, and 0x13
             // says that integer has eight bytes. The length is the largest signed 64-bit value,
             // so adding it to a position overflows signed arithmetic.
             return p.raw(QByteArray("\x5f\x13", 2) + bigEndian(0x7fffffffffffffffULL, 8));
         })},
        {"utf-16 length overflowing", binary([](BinaryPlistBuilder &p) {
             // The length counts 16-bit units. Doubling 0x8000000000000001 in 64 bits wraps to 2,
             // so a bounds check made after the multiplication would accept it.
             return p.raw(QByteArray("\x6f\x13", 2) + bigEndian(0x8000000000000001ULL, 8));
         })},
        {"array length overflowing", binary([](BinaryPlistBuilder &p) {
             // Adding 2^64 - 1 to any position wraps to one below that position, which would pass
             // a plain comparison with the end.
             return p.raw(QByteArray("\xaf\x13", 2) + bigEndian(~quint64(0), 8));
         })},
        {"dictionary length past the end",
         binary([](BinaryPlistBuilder &p) { return p.raw(QByteArray("\xdf\x10\xf0", 3)); })},
        {"extended length that is not an integer",
         binary([](BinaryPlistBuilder &p) { return p.raw(QByteArray("\x5f\x22\0\0\0\0", 6)); })},
        {"extended length of sixteen bytes", binary([](BinaryPlistBuilder &p) {
             // The length field is a sixteen-byte integer of value 0. It is refused for its width,
             // even though the number would fit.
             return p.raw(QByteArray("\x5f\x14", 2) + QByteArray(16, '\0'));
         })},
        {"integer of 32 bytes", binary([](BinaryPlistBuilder &p) {
             // The low four bits give the width as a power of two, so 0x15 announces 2^5 = 32
             // bytes, all of which are present.
             return p.raw(QByteArray("\x15") + QByteArray(32, '\1'));
         })},
        {"integer cut short", binary([](BinaryPlistBuilder &p) { return p.raw("\x13\x01"); })},
        {"real of two bytes", binary([](BinaryPlistBuilder &p) { return p.raw("\x21\x01\x02"); })},
        {"date that is not a number", binary([](BinaryPlistBuilder &p) {
             return p.date(std::numeric_limits<double>::quiet_NaN());
         })},
        {"date out of range", binary([](BinaryPlistBuilder &p) { return p.date(1e300); })},
        {"unknown marker", binary([](BinaryPlistBuilder &p) { return p.raw("\x70"); })},
        {"uid", binary([](BinaryPlistBuilder &p) { return p.raw("\x80\x01"); })},
        {"set", binary([](BinaryPlistBuilder &p) { return p.raw("\xc1"); })},
        {"fill byte", binary([](BinaryPlistBuilder &p) { return p.raw("\x0f"); })},
        {"nesting too deep", nestedArrays(200)},
        {"shared object pushing the tree too deep", binary([](BinaryPlistBuilder &p) {
             // A chain of 200 arrays; its lower half is first reached from the top directly,
             // then again at the end of the full chain.
             int level = p.integer(1, 1);
             int middle = level;
             // After the pass with i equal to 99, middle is a chain of 100 arrays, shallow enough
             // to be read on its own.
             for (int i = 0; i < 200; ++i) {
                 level = p.array({level});
                 if (i == 99)
                     middle = level;
             }
             // The order matters: middle is decoded first at a permitted depth and met again under
             // another 100 arrays. A reader that reuses decoded objects must therefore add the
             // height of the reused part to the current depth, or the full chain slips past the
             // limit.
             return p.array({middle, level});
         })},
        {"xml dict with a key but no value",
         "<plist><dict><key>a</key><string>x</string><key>b</key></dict></plist>"},
        {"xml dict with value before key",
         "<plist><dict><string>x</string><key>a</key></dict></plist>"},
        {"xml unknown element", "<plist><dict><key>a</key><color>red</color></dict></plist>"},
        {"xml wrong root", "<dict><key>a</key><string>x</string></dict>"},
        {"xml empty plist", "<plist version=\"1.0\"></plist>"},
        {"xml two top values", "<plist><string>a</string><string>b</string></plist>"},
        {"xml text between values", "<plist><array>loose<true/></array></plist>"},
        {"xml bad integer", "<plist><integer>12abc</integer></plist>"},
        {"xml empty integer", "<plist><integer/></plist>"},
        {"xml integer overflow", "<plist><integer>9223372036854775808</integer></plist>"},
        {"xml bad real", "<plist><real>1.2.3</real></plist>"},
        {"xml bad date", "<plist><date>yesterday</date></plist>"},
        {"xml bad base64", "<plist><data>@@@@</data></plist>"},
        {"xml element inside a string", "<plist><string>a<b/>c</string></plist>"},
        {"xml true with content", "<plist><true>no</true></plist>"},
        {"xml unclosed tag", "<plist><array><true/></plist>"},
        {"xml internal entity", "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]>"
                                "<plist><string>&e;</string></plist>"},
        {"xml external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
         "<plist><string>&e;</string></plist>"},
        {"xml entity expansion bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
         "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d "
         "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><plist><string>&d;&d;&d;</string></plist>"},
    };
    for (const auto &[name, bytes] : cases) {
        const QVariant value = PropertyList::read(bytes);
        EXPECT_FALSE(value.isValid()) << name << ": " << qPrintable(describe(value));
    }
    // Together with the 200-level case above, this pins the reader's limit between the two depths
    // without fixing its exact value.
    EXPECT_TRUE(PropertyList::read(nestedArrays(100)).isValid()) << "the depth limit is too tight";
}

TEST_F(PropertyListTest, NoByteSequenceDerivedFromAValidListCrashesTheReaders)
{
    // Two-byte widths put more high bytes into references and offsets, where a single changed byte
    // moves a target far away. The UTF-16 text is used as a list element, a key and a value, so
    // damage to it is reached by several routes.
    BinaryPlistBuilder plist(2, 2);
    const int text = plist.utf16(QStringLiteral("ok"));
    const int list = plist.array({plist.integer(2, 300), plist.date(1.0), text});
    const QByteArray binary = plist.build(plist.dict({{plist.ascii("k"), list}, {text, text}}));
    const QByteArray xml = PropertyList::writeXml(
        QVariantMap{{"k", QVariantList{1, 2.5, QByteArray("xy"), utcTime(2020, 1, 1, 0, 0, 0)}}});
    ASSERT_TRUE(PropertyList::read(binary).isValid());

    // The cut lengths below rest on this exact ending: a closing tag followed by one newline.
    ASSERT_TRUE(xml.endsWith("</plist>\n"));
    for (const QByteArray &source : {binary, xml}) {
        // Every cut before the trailer's last byte or the closing tag's last character.
        const qsizetype complete = source == xml ? xml.size() - 1 : source.size();
        for (qsizetype length = 0; length < complete; ++length)
            EXPECT_FALSE(PropertyList::read(source.left(length)).isValid()) << length;
        // The fixed seed makes a failing round repeatable. Raw generator output is used with a
        // remainder, since mt19937 gives the same sequence everywhere while the standard
        // distributions may differ between libraries.
        std::mt19937 random(7);
        for (int round = 0; round < 3000; ++round) {
            QByteArray mutated = source;
            // Between one and four bytes are overwritten. Writing to the copy detaches it from
            // source, so damage does not build up from round to round.
            const int changes = 1 + int(random() % 4);
            for (int i = 0; i < changes; ++i)
                mutated[qsizetype(random() % quint32(mutated.size()))] = char(random() & 0xFF);
            // Many changes leave a readable document, so an invalid result is not demanded. What
            // must hold is that a value, if there is one, consists of the permitted kinds.
            const QVariant value = PropertyList::read(mutated);
            EXPECT_TRUE(!value.isValid() || hasOnlyPropertyListKinds(value))
                << qPrintable(describe(value));
        }
    }
}

TEST_F(PropertyListTest, ValuesAPropertyListCannotCarryGiveAnEmptyResult)
{
    // One unsupported leaf at any depth makes the whole result empty; it is neither skipped nor
    // replaced. XML 1.0 cannot carry U+0007 or U+0001 even as a character reference, and a lone
    // surrogate has no UTF-8 form. The largest quint64 exceeds the signed range, whereas smaller
    // unsigned values are written as integers.
    const std::vector<std::pair<const char *, QVariant>> cases = {
        {"invalid value", QVariant()},
        {"colour", QColor(Qt::red)},
        {"colour deep inside", QVariantMap{{"a", QVariantList{1, QVariantMap{{"b", QColor()}}}}}},
        {"invalid inside a list", QVariantList{1, QVariant()}},
        {"hash instead of map", QVariantHash{{"a", 1}}},
        {"unsigned beyond the signed range", QVariant(std::numeric_limits<quint64>::max())},
        {"invalid date", QDateTime()},
        {"year beyond four digits", QDateTime(QDate(12000, 1, 1), QTime(0, 0), Qt::UTC)},
        {"control character", QStringLiteral("bell\x07")},
        {"control character in a key", QVariantMap{{QStringLiteral("a\x01"), 1}}},
        {"lone surrogate", QString(QChar(0xD800))},
    };
    for (const auto &[name, value] : cases) {
        EXPECT_TRUE(PropertyList::writeXml(value).isEmpty()) << name;
        // The same name serves each case, and the file must still be absent after a refused write,
        // so not even an empty file may be left behind.
        const QString path = tempPath("unwritable.plist");
        EXPECT_FALSE(PropertyList::writeFile(path, value)) << name;
        EXPECT_FALSE(QFile::exists(path)) << name;
    }

    // Builds 200 lists around a single integer. Each element is supported, so the depth alone
    // makes the writer refuse.
    QVariant deep = 1;
    for (int i = 0; i < 200; ++i)
        deep = QVariantList{deep};
    EXPECT_TRUE(PropertyList::writeXml(deep).isEmpty());
}

TEST_F(PropertyListTest, WriteFileReplacesTheFileOrAnswersFalse)
{
    const QString path = tempPath("settings.plist");
    const QVariantMap first{{"a", QStringLiteral("1")}};
    ASSERT_TRUE(PropertyList::writeFile(path, first));
    expectSameTree(PropertyList::readFile(path), first);

    // A failed write leaves the earlier file whole.
    EXPECT_FALSE(PropertyList::writeFile(path, QVariantMap{{"a", QColor()}}));
    // The colour is refused after the file already exists, so this shows that the target is not
    // emptied before the value is known to be writable.
    expectSameTree(PropertyList::readFile(path), first);

    // An ordinary file stands where the path needs a folder, so nothing can be created beneath it.
    // This failure does not depend on permissions, which a privileged user could bypass.
    const QString blocker = tempPath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(PropertyList::writeFile(blocker + "/inside.plist", first));
    // A path that cannot be opened reads as an invalid value, the same answer as for malformed
    // contents.
    EXPECT_FALSE(PropertyList::readFile(blocker + "/inside.plist").isValid());
}
