/*
 * Checks that KeyedArchive turns object graphs and plain values into CBOR bytes or files and back,
 * and that it answers with null, an invalid value, an empty array or false when it cannot. Note
 * and Reminder are the sample classes: encodeWithCoder() stores their fields under string keys,
 * and a static decode(), registered by name in SetUp(), rebuilds an object from the same keys.
 * Good archives come from the writer itself; malformed ones are put together with objectCbor() and
 * envelope(), which therefore have to match the format the reader expects.
 */
#include "platform/foundation/KeyedArchive.h"
#include "tests/support/TempEnvironment.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QColor>
#include <QFile>
#include <QUrl>

#include <limits>
#include <random>

namespace {

// An archivable class with one field of every kind the coder carries.
class Note : public Archivable
{
public:
    QString text;
    qint64 count = 0;
    bool pinned = false;
    double ratio = 0.0;
    QByteArray blob;
    QDateTime when;
    QVariant extra;
    // An owning link. Notes that link back to each other keep themselves alive until one link is
    // cut, as the cycle test has to do.
    std::shared_ptr<Note> child;
    QVariantList attachments;

    // Has to equal the name given to registerClass(): the archive finds the decoder by this text
    // and not by the C++ type.
    QString archiveClassName() const override { return QStringLiteral("TestNote"); }

    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        // The keys must be spelled as in decodeFields(). A key that differs would read as missing
        // and leave its field at the default, without an error.
        coder.encodeString(text, "text");
        coder.encodeInt64(count, "count");
        coder.encodeBool(pinned, "pinned");
        coder.encodeDouble(ratio, "ratio");
        coder.encodeData(blob, "blob");
        coder.encodeDate(when, "when");
        coder.encodeVariant(extra, "extra");
        coder.encodeObject(child, "child");
        coder.encodeVariant(attachments, "attachments");
    }

    // Static because it is called before there is an object; it creates one, and the result is
    // owned by the caller alone.
    static ArchivablePtr decode(const ArchiveCoder &coder)
    {
        auto note = std::make_shared<Note>();
        note->decodeFields(coder);
        return note;
    }

protected:
    // Kept apart from decode() so that Reminder can fill the inherited fields of its own instance.
    // Note::decode() could not serve for that, since it creates a plain Note.
    void decodeFields(const ArchiveCoder &coder)
    {
        text = coder.decodeStringForKey("text");
        count = coder.decodeInt64ForKey("count");
        pinned = coder.decodeBoolForKey("pinned");
        ratio = coder.decodeDoubleForKey("ratio");
        blob = coder.decodeDataForKey("blob");
        when = coder.decodeDateForKey("when");
        extra = coder.decodeVariantForKey("extra");
        // Gives null when the stored object is of another class, so the pointer never has the
        // wrong type.
        child = coder.decodeObjectOfClass<Note>("child");
        // A missing key gives an invalid variant, which toList() turns into an empty list.
        attachments = coder.decodeVariantForKey("attachments").toList();
    }
};

// A subclass recorded under its own name.
class Reminder : public Note
{
public:
    QString alarm;

    QString archiveClassName() const override { return QStringLiteral("TestReminder"); }

    void encodeWithCoder(ArchiveCoder &coder) const override
    {
        // Both levels write into the same coder, so a key added here must not repeat one of
        // Note's.
        Note::encodeWithCoder(coder);
        coder.encodeString(alarm, "alarm");
    }

    static ArchivablePtr decode(const ArchiveCoder &coder)
    {
        auto reminder = std::make_shared<Reminder>();
        reminder->decodeFields(coder);
        reminder->alarm = coder.decodeStringForKey("alarm");
        return reminder;
    }
};

// Never registered.
class Stranger : public Archivable
{
public:
    QString archiveClassName() const override { return QStringLiteral("TestStranger"); }
    // Encoding itself works, so a refusal can only come from the missing registration.
    void encodeWithCoder(ArchiveCoder &coder) const override { coder.encodeInt64(1, "x"); }
};

// The parameter type matters: it converts a pointer to a Note into an ArchivablePtr before it is
// wrapped. A QVariant remembers the exact pointer type, and one holding a shared_ptr<Note> is
// refused by the writer, as the table of unwritable values shows.
QVariant objectValue(const ArchivablePtr &object)
{
    return QVariant::fromValue(object);
}

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

// Hand-built archives for inputs that our own writer never produces.
QCborValue objectCbor(const QString &className, const QCborMap &fields)
{
    // An object is tag 27 around a list of exactly two parts, the class name and the map of its
    // fields.
    return QCborValue(QCborTag(27), QCborArray{className, fields});
}

// The defaults make a valid header, so a test can spoil one entry and leave the rest right.
// Archiver and version are CBOR values rather than a string and a number so that an entry of the
// wrong kind can be passed too.
QByteArray envelope(const QCborValue &root, const QCborValue &archiver = "KolvoKeyedArchive",
                    const QCborValue &version = 1)
{
    QCborMap map;
    map.insert(QStringLiteral("archiver"), archiver);
    map.insert(QStringLiteral("version"), version);
    map.insert(QStringLiteral("root"), root);
    return map.toCborValue().toCbor();
}

} // namespace

class KeyedArchiveTest : public TempEnvironment
{
protected:
    void SetUp() override
    {
        // Runs before each test, so the same names are registered again and again. The decoder for
        // TestRefusing returns null, which stands for a class that rejects its own data.
        TempEnvironment::SetUp();
        KeyedArchive::registerClass("TestNote", &Note::decode);
        KeyedArchive::registerClass("TestReminder", &Reminder::decode);
        KeyedArchive::registerClass("TestRefusing",
                                    [](const ArchiveCoder &) { return ArchivablePtr(); });
    }

    // The values are picked so that a lossy step would show: text beyond Latin-1, the smallest
    // 64-bit integer, a fraction without an exact binary form, bytes with a leading zero, and a
    // date with milliseconds.
    static std::shared_ptr<Note> fullNote()
    {
        auto note = std::make_shared<Note>();
        note->text = QStringLiteral("héllo <&> 日本");
        note->count = std::numeric_limits<qint64>::min();
        note->pinned = true;
        note->ratio = 0.1;
        // The length is given because the first byte is zero, at which a C string would end.
        note->blob = QByteArray("\x00\x01\xff", 3);
        note->when = utc(2011, 5, 3, 12, 0, 0, 123);
        auto inner = std::make_shared<Note>();
        inner->text = QStringLiteral("inside a dictionary");
        // Mixes the plain kinds in one list and puts an object inside a dictionary, so that
        // conversion has to work at depth and not only for direct fields.
        note->extra = QVariantMap{
            {"list", QVariantList{7, QStringLiteral("two"), 3.5, false, QByteArray("b"),
                                  utc(2020, 2, 29, 23, 59, 59), QVariantList{}, QVariant()}},
            {"nested", QVariantMap{{"deeper", QVariantMap{{"n", quint64(5)}}}}},
            {"object", objectValue(inner)},
            {"empty text", QStringLiteral("")},
            {"strings", QStringList{"a", "b"}},
        };
        note->child = std::make_shared<Note>();
        note->child->text = QStringLiteral("child");
        note->child->count = 9;
        auto first = std::make_shared<Note>();
        first->count = 1;
        // A Reminder in a list of notes: the list has no static element type, so only the recorded
        // name can bring the subclass back.
        auto reminder = std::make_shared<Reminder>();
        reminder->count = 2;
        reminder->alarm = QStringLiteral("08:00");
        note->attachments = QVariantList{objectValue(first), objectValue(reminder)};
        return note;
    }
};

TEST_F(KeyedArchiveTest, RoundTripKeepsEveryFieldNestedObjectsAndSubclasses)
{
    const QByteArray data = KeyedArchive::archivedDataWithRootObject(fullNote());
    ASSERT_FALSE(data.isEmpty());
    const auto note = std::dynamic_pointer_cast<Note>(KeyedArchive::unarchiveObjectWithData(data));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->archiveClassName(), "TestNote");
    EXPECT_EQ(note->text, QStringLiteral("héllo <&> 日本"));
    EXPECT_EQ(note->count, std::numeric_limits<qint64>::min());
    EXPECT_TRUE(note->pinned);
    // Compared exactly on purpose: the double must return with the same bits.
    EXPECT_EQ(note->ratio, 0.1);
    EXPECT_EQ(note->blob, QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(note->when, utc(2011, 5, 3, 12, 0, 0, 123));
    EXPECT_EQ(note->when.timeSpec(), Qt::UTC);

    const QVariantMap extra = note->extra.toMap();
    // toMap() gives an empty map for other kinds, so the kind itself is checked as well.
    ASSERT_EQ(note->extra.typeId(), QMetaType::QVariantMap);
    const QVariantList list = extra.value("list").toList();
    // The checks below index up to 7, so a shorter list has to end the test here.
    ASSERT_EQ(list.size(), 8);
    // Values come back in the archive's kinds: integers as qint64, reals as double.
    EXPECT_EQ(list[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(list[0].toLongLong(), 7);
    EXPECT_EQ(list[1], QStringLiteral("two"));
    EXPECT_EQ(list[2].typeId(), QMetaType::Double);
    EXPECT_EQ(list[2].toDouble(), 3.5);
    EXPECT_EQ(list[3].typeId(), QMetaType::Bool);
    EXPECT_FALSE(list[3].toBool());
    EXPECT_EQ(list[4], QByteArray("b"));
    EXPECT_EQ(list[5].toDateTime(), utc(2020, 2, 29, 23, 59, 59));
    EXPECT_EQ(list[6], QVariantList{});
    EXPECT_FALSE(list[7].isValid());
    // Went in as quint64 and comes back as qint64: the archive has a single integer kind.
    EXPECT_EQ(extra.value("nested").toMap().value("deeper").toMap().value("n"),
              QVariant(qint64(5)));
    const auto inner =
        std::dynamic_pointer_cast<Note>(extra.value("object").value<ArchivablePtr>());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->text, QStringLiteral("inside a dictionary"));
    EXPECT_FALSE(extra.value("empty text").toString().isNull());
    EXPECT_TRUE(extra.value("empty text").toString().isEmpty());
    // A QStringList is not restored as such; it returns as a general list of texts.
    EXPECT_EQ(extra.value("strings"), (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));

    ASSERT_TRUE(note->child);
    EXPECT_EQ(note->child->text, QStringLiteral("child"));
    EXPECT_EQ(note->child->count, 9);
    // A null pointer survives the round trip as null instead of becoming an empty note.
    EXPECT_EQ(note->child->child, nullptr);
    // Absent keys decode as missing, not as empty.
    EXPECT_TRUE(note->child->extra.isNull());
    EXPECT_FALSE(note->child->when.isValid());

    ASSERT_EQ(note->attachments.size(), 2);
    const auto first = note->attachments[0].value<ArchivablePtr>();
    const auto second = note->attachments[1].value<ArchivablePtr>();
    // Both pointers are cast and used below, so they must not be null.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(std::dynamic_pointer_cast<Note>(first)->count, 1);
    // The counterpart of the next check: the plain Note must not come back as a Reminder either.
    EXPECT_FALSE(std::dynamic_pointer_cast<Reminder>(first));
    const auto reminder = std::dynamic_pointer_cast<Reminder>(second);
    ASSERT_TRUE(reminder) << "a subclass must come back as itself";
    EXPECT_EQ(reminder->count, 2);
    EXPECT_EQ(reminder->alarm, QStringLiteral("08:00"));
}

TEST_F(KeyedArchiveTest, NullAndEmptyTextsStayApart)
{
    auto note = std::make_shared<Note>();
    // The outer note carries the null text and its child the empty one, so a single archive has to
    // keep both apart.
    note->text = QString();
    auto other = std::make_shared<Note>();
    other->text = QStringLiteral("");
    note->child = other;
    const auto back = std::dynamic_pointer_cast<Note>(
        KeyedArchive::unarchiveObjectWithData(KeyedArchive::archivedDataWithRootObject(note)));
    ASSERT_TRUE(back && back->child);
    EXPECT_TRUE(back->text.isNull());
    EXPECT_FALSE(back->child->text.isNull());
    EXPECT_TRUE(back->child->text.isEmpty());
}

TEST_F(KeyedArchiveTest, ARootListOfObjectsRoundTrips)
{
    auto a = std::make_shared<Note>();
    a->text = QStringLiteral("a");
    auto b = std::make_shared<Reminder>();
    b->alarm = QStringLiteral("b");
    const QByteArray data =
        KeyedArchive::archivedDataWithRootValue(QVariantList{objectValue(a), objectValue(b)});
    // The root may be any value the archive can carry, but then it has to be read with the value
    // reader.
    const QVariantList list = KeyedArchive::unarchiveValueWithData(data).toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<Note>(list[0].value<ArchivablePtr>())->text, "a");
    EXPECT_EQ(std::dynamic_pointer_cast<Reminder>(list[1].value<ArchivablePtr>())->alarm, "b");
    // The root is not an object, so the object reader reports nothing.
    EXPECT_EQ(KeyedArchive::unarchiveObjectWithData(data), nullptr);
}

TEST_F(KeyedArchiveTest, UnknownClassesAreRefusedOnWritingAndReading)
{
    EXPECT_FALSE(KeyedArchive::isClassRegistered("TestStranger"));
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(std::make_shared<Stranger>()).isEmpty());
    // One unregistered object deep inside a list makes the whole archive empty. It is not left out
    // silently, which would lose data without a sign.
    auto holder = fullNote();
    holder->attachments.append(objectValue(std::make_shared<Stranger>()));
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(holder).isEmpty());

    // For reading, the unknown class is tried in three places: as the root, as a field of a known
    // class, and as an element of a list. Each time the entire archive is refused, not just that
    // part.
    QCborMap fields;
    fields.insert(QStringLiteral("child"), objectCbor("TestStranger", QCborMap()));
    EXPECT_EQ(
        KeyedArchive::unarchiveObjectWithData(envelope(objectCbor("TestStranger", QCborMap()))),
        nullptr);
    EXPECT_EQ(KeyedArchive::unarchiveObjectWithData(envelope(objectCbor("TestNote", fields))),
              nullptr);
    EXPECT_FALSE(KeyedArchive::unarchiveValueWithData(
                     envelope(QCborArray{objectCbor("TestStranger", QCborMap())}))
                     .isValid());
    // The same bytes with a registered name do read, so the name alone decided.
    EXPECT_NE(KeyedArchive::unarchiveObjectWithData(envelope(objectCbor("TestNote", QCborMap()))),
              nullptr);
}

TEST_F(KeyedArchiveTest, CorruptOrForeignArchivesReadAsMissing)
{
    // The intact archive must be readable first; otherwise the refusals below would prove nothing.
    const QByteArray valid = KeyedArchive::archivedDataWithRootObject(fullNote());
    ASSERT_NE(KeyedArchive::unarchiveObjectWithData(valid), nullptr);
    const QCborValue note = objectCbor("TestNote", QCborMap());

    // Each pass wraps the previous value in one more list, which ends as the number 1 inside 100
    // lists.
    QCborValue deepArrays = 1;
    for (int i = 0; i < 100; ++i)
        deepArrays = QCborArray{deepArrays};
    QCborMap deepFields;
    deepFields.insert(QStringLiteral("extra"), deepArrays);
    // The same depth built from objects: each pass makes the previous note the child of a new one,
    // so decoders would have to call one another about 100 times.
    QCborValue deepObjects = note;
    for (int i = 0; i < 100; ++i) {
        QCborMap childFields;
        childFields.insert(QStringLiteral("child"), deepObjects);
        deepObjects = objectCbor("TestNote", childFields);
    }
    QCborMap numberKey;
    // CBOR allows numbers as map keys, but fields are named by text.
    numberKey.insert(5, QStringLiteral("x"));
    QCborMap badDate;
    // Tagged as a date, yet the text cannot be read as one. This refuses the archive, unlike plain
    // text in a date field, which only leaves that field at its default.
    badDate.insert(QStringLiteral("when"), QCborValue(QCborKnownTags::DateTimeString, "never"));
    QCborMap url;
    // A URL, an undefined value and a simple type are all legal CBOR, but none of them is a kind
    // the archive carries.
    url.insert(QStringLiteral("extra"), QCborValue(QUrl("https://example.org")));
    QCborMap undefinedField;
    undefinedField.insert(QStringLiteral("extra"), QCborValue(QCborValue::Undefined));
    QCborMap simpleField;
    simpleField.insert(QStringLiteral("extra"), QCborValue(QCborSimpleType(99)));
    // Has a correct header, so only the missing root can be the reason for refusal.
    QCborMap noRoot;
    noRoot.insert(QStringLiteral("archiver"), QStringLiteral("KolvoKeyedArchive"));
    noRoot.insert(QStringLiteral("version"), 1);

    // Most cases spoil one thing in an otherwise valid archive, so that each rule is tested on its
    // own. Extra bytes after a complete archive count as damage too. The last raw inputs announce
    // a length far beyond the nine bytes present, or nest 100000 levels deep, which could exhaust
    // the stack of a recursive reader without a limit.
    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\xff\x00garbage\x13\x37", 11)},
        {"a property list", QByteArray("<plist><dict/></plist>")},
        {"trailing bytes", valid + '\0'},
        {"second archive appended", valid + valid},
        {"other archiver", envelope(note, "SomeoneElse")},
        {"other version", envelope(note, "KolvoKeyedArchive", 2)},
        {"version as text", envelope(note, "KolvoKeyedArchive", "1")},
        {"no root", QCborValue(noRoot).toCbor()},
        {"top level is a list", QCborValue(QCborArray{note}).toCbor()},
        {"object body is not a list",
         envelope(QCborValue(QCborTag(27), QStringLiteral("TestNote")))},
        {"object body of three parts",
         envelope(QCborValue(QCborTag(27), QCborArray{"TestNote", QCborMap(), 1}))},
        {"class name is a number", envelope(QCborValue(QCborTag(27), QCborArray{7, QCborMap()}))},
        {"fields are a list",
         envelope(QCborValue(QCborTag(27), QCborArray{"TestNote", QCborArray()}))},
        {"field key is a number", envelope(objectCbor("TestNote", numberKey))},
        {"date text that is no date", envelope(objectCbor("TestNote", badDate))},
        {"url value", envelope(objectCbor("TestNote", url))},
        {"undefined value", envelope(objectCbor("TestNote", undefinedField))},
        {"simple value", envelope(objectCbor("TestNote", simpleField))},
        {"unknown tag", envelope(QCborValue(QCborTag(4242), note))},
        {"lists nested too deep", envelope(objectCbor("TestNote", deepFields))},
        {"objects nested too deep", envelope(deepObjects)},
        {"raw nesting far too deep", QByteArray(100000, '\x81') + '\x01'},
        {"byte string longer than the input",
         QByteArray("\x5b\x00\x00\x00\x10\x00\x00\x00\x00", 9)},
        {"array longer than the input", QByteArray("\x9b\x7f\xff\xff\xff\xff\xff\xff\xff", 9)},
        {"factory refusing", envelope(objectCbor("TestRefusing", QCborMap()))},
    };
    for (const auto &[name, bytes] : cases) {
        // The object reader also gives null for a sound archive whose root is no object, so this
        // check alone would not show a refusal; the invalid value on the next line does.
        EXPECT_EQ(KeyedArchive::unarchiveObjectWithData(bytes), nullptr) << name;
        EXPECT_FALSE(KeyedArchive::unarchiveValueWithData(bytes).isValid()) << name;
    }
    // Tries each shorter beginning of the archive, from no bytes at all to one byte missing. The
    // full length is left out because it reads successfully.
    for (qsizetype length = 0; length < valid.size(); ++length)
        EXPECT_EQ(KeyedArchive::unarchiveObjectWithData(valid.left(length)), nullptr) << length;
}

TEST_F(KeyedArchiveTest, DamagedBytesNeverCrashAndOnlyYieldRegisteredClasses)
{
    const QByteArray valid = KeyedArchive::archivedDataWithRootObject(fullNote());
    // Damaged class names are refused with a warning each; thousands of them would bury the log.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    // The fixed seed repeats the same damage in each run, so a failure can be reproduced.
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = valid;
        // Between one and four bytes are overwritten. Two changes may hit the same place and a
        // byte may be replaced by itself, so a round can leave the archive intact.
        const int changes = 1 + int(random() % 4);
        for (int i = 0; i < changes; ++i)
            damaged[qsizetype(random() % quint32(damaged.size()))] = char(random() & 0xFF);
        const ArchivablePtr object = KeyedArchive::unarchiveObjectWithData(damaged);
        // Both outcomes are allowed: a changed byte inside a text, for example, still leaves a
        // readable archive. What matters is that an object which does come back belongs to a
        // registered class.
        if (object) {
            EXPECT_TRUE(KeyedArchive::isClassRegistered(object->archiveClassName()));
        }
    }
    // The handler is process-wide. Nothing in the loop returns early, so this line is reached and
    // later tests log as before.
    qInstallMessageHandler(previous);
}

TEST_F(KeyedArchiveTest, FileRoundTripIsAtomicAndFailuresAnswerFalse)
{
    const QString path = tempPath("Note.archive");
    ASSERT_TRUE(KeyedArchive::archiveRootObject(fullNote(), path));
    auto back = std::dynamic_pointer_cast<Note>(KeyedArchive::unarchiveObjectWithFile(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, QStringLiteral("héllo <&> 日本"));
    EXPECT_EQ(back->attachments.size(), 2);

    // A failed write leaves the earlier archive whole.
    EXPECT_FALSE(KeyedArchive::archiveRootObject(std::make_shared<Stranger>(), path));
    EXPECT_FALSE(KeyedArchive::archiveRootObject(nullptr, path));
    EXPECT_NE(KeyedArchive::unarchiveObjectWithFile(path), nullptr);

    // A plain file stands where a folder would be needed, so nothing can be created below it.
    // Unlike a folder without write permission, this also fails for a privileged user.
    const QString blocker = tempPath("plain-file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(KeyedArchive::archiveRootObject(fullNote(), blocker + "/Note.archive"));
    EXPECT_EQ(KeyedArchive::unarchiveObjectWithFile(tempPath("missing.archive")), nullptr);

    const QString listPath = tempPath("list.archive");
    // A root list goes through the value functions, with a single object as its element.
    ASSERT_TRUE(KeyedArchive::archiveRootValue(QVariantList{objectValue(fullNote())}, listPath));
    EXPECT_EQ(KeyedArchive::unarchiveValueWithFile(listPath).toList().size(), 1);
    // An invalid variant cannot be a root value, just as null cannot be a root object.
    EXPECT_FALSE(KeyedArchive::archiveRootValue(QVariant(), listPath));
}

TEST_F(KeyedArchiveTest, ArchivesAreReadableByTheUserOnly)
{
    // Read and write for the owner, nothing for the group or others.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mode = [](const QString &path) {
        // Qt adds the current user's bits to the owner's; only the file's own bits matter here.
        return QFile::permissions(path) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    const QString fresh = tempPath("fresh.archive");
    ASSERT_TRUE(KeyedArchive::archiveRootObject(fullNote(), fresh));
    EXPECT_EQ(mode(fresh), ownerOnly);

    // An archive written by an earlier version for everyone to read is narrowed when replaced.
    const QString older = tempPath("older.archive");
    ASSERT_TRUE(KeyedArchive::archiveRootValue(QVariantList{1, 2}, older));
    // Opens the file to group and others, which the next write has to undo.
    ASSERT_TRUE(
        QFile::setPermissions(older, ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(KeyedArchive::archiveRootValue(QVariantList{3}, older));
    EXPECT_EQ(mode(older), ownerOnly);
    // The first list had two elements and the second has one, so the size proves that the new
    // content was stored and not only the mode changed.
    EXPECT_EQ(KeyedArchive::unarchiveValueWithFile(older).toList().size(), 1);
}

TEST_F(KeyedArchiveTest, WrongTypedFieldsDecodeAsDefaults)
{
    // Each field is present but holds another kind, often one that could be converted, such as the
    // text "5" for a number or 1 for a flag. The archive as a whole is well formed, so the note
    // still comes back.
    QCborMap fields;
    fields.insert(QStringLiteral("text"), 5);
    fields.insert(QStringLiteral("count"), QStringLiteral("5"));
    fields.insert(QStringLiteral("pinned"), 1);
    fields.insert(QStringLiteral("ratio"), QStringLiteral("0.5"));
    fields.insert(QStringLiteral("blob"), QStringLiteral("bytes"));
    fields.insert(QStringLiteral("when"), QStringLiteral("2011-05-03T12:00:00Z"));
    fields.insert(QStringLiteral("child"), QStringLiteral("not an object"));
    const auto note = std::dynamic_pointer_cast<Note>(
        KeyedArchive::unarchiveObjectWithData(envelope(objectCbor("TestNote", fields))));
    ASSERT_TRUE(note);
    // These are the values of an untouched Note: a mismatch is not converted and does not fail the
    // object.
    EXPECT_TRUE(note->text.isNull());
    EXPECT_EQ(note->count, 0);
    EXPECT_FALSE(note->pinned);
    EXPECT_EQ(note->ratio, 0.0);
    EXPECT_TRUE(note->blob.isNull());
    EXPECT_FALSE(note->when.isValid());
    EXPECT_EQ(note->child, nullptr);

    // The coder itself, kind by kind, including an object of another class.
    const ArchiveCoder coder(QVariantMap{{"int", qint64(3)},
                                         {"real", 2.5},
                                         {"bool", true},
                                         {"text", QStringLiteral("t")},
                                         {"data", QByteArray("d")},
                                         {"date", utc(2020, 1, 1, 0, 0, 0)},
                                         {"note", objectValue(std::make_shared<Note>())}});
    EXPECT_TRUE(coder.containsValueForKey("int"));
    EXPECT_FALSE(coder.containsValueForKey("absent"));
    // No rounding takes place: the stored 2.5 reads as 0, not as 2. In the same way true does not
    // read as 1, nor the integer 3 as true.
    EXPECT_EQ(coder.decodeInt64ForKey("real"), 0);
    EXPECT_EQ(coder.decodeInt64ForKey("bool"), 0);
    EXPECT_EQ(coder.decodeDoubleForKey("int"), 3.0); // an integer is a number too
    EXPECT_EQ(coder.decodeDoubleForKey("text"), 0.0);
    EXPECT_FALSE(coder.decodeBoolForKey("int"));
    EXPECT_TRUE(coder.decodeStringForKey("data").isNull());
    EXPECT_TRUE(coder.decodeDataForKey("text").isNull());
    EXPECT_FALSE(coder.decodeDateForKey("text").isValid());
    EXPECT_EQ(coder.decodeObjectForKey("text"), nullptr);
    EXPECT_NE(coder.decodeObjectOfClass<Note>("note"), nullptr);
    // The key holds a Note. A Reminder is a Note but not the other way round, so asking for the
    // subclass gives null.
    EXPECT_EQ(coder.decodeObjectOfClass<Reminder>("note"), nullptr);
    EXPECT_FALSE(coder.decodeVariantForKey("absent").isValid());
}

TEST_F(KeyedArchiveTest, UnwritableGraphsAndKindsGiveAnEmptyArchive)
{
    // The two notes own each other, so a writer that just followed the links would never finish.
    // It has to notice the cycle and give up with an empty archive.
    auto loop = std::make_shared<Note>();
    auto middle = std::make_shared<Note>();
    loop->child = middle;
    middle->child = loop;
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(loop).isEmpty());
    // Cuts the cycle; otherwise the two shared pointers would keep both notes alive after the
    // test.
    middle->child.reset();

    // The same object twice is no cycle: it is written twice.
    auto shared = std::make_shared<Note>();
    auto twice = std::make_shared<Note>();
    twice->attachments = QVariantList{objectValue(shared), objectValue(shared)};
    EXPECT_FALSE(KeyedArchive::archivedDataWithRootObject(twice).isEmpty());

    // None of these has a form in the archive. Integers are stored as signed 64-bit, so the
    // largest unsigned value has no place, and a QVariantHash is not accepted in place of a
    // QVariantMap. The nested colour shows that the check reaches values inside containers.
    const std::vector<std::pair<const char *, QVariant>> unwritable = {
        {"colour", QColor(Qt::red)},
        {"colour inside a list", QVariantList{1, QVariantMap{{"c", QColor()}}}},
        {"hash", QVariantHash{{"a", 1}}},
        {"unsigned beyond the signed range", std::numeric_limits<quint64>::max()},
        {"invalid date", QDateTime()},
        {"pointer to a subclass type", QVariant::fromValue(std::make_shared<Note>())},
    };
    for (const auto &[name, value] : unwritable) {
        // A new note each time, writable apart from this value, so nothing else can cause the
        // empty result.
        auto note = std::make_shared<Note>();
        note->extra = value;
        EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(note).isEmpty()) << name;
    }

    // The writer has a depth limit of its own: 100 nested lists, as many as the reader refuses
    // above, are not written in the first place.
    QVariant deep = 1;
    for (int i = 0; i < 100; ++i)
        deep = QVariantList{deep};
    auto deepNote = std::make_shared<Note>();
    deepNote->extra = deep;
    EXPECT_TRUE(KeyedArchive::archivedDataWithRootObject(deepNote).isEmpty());
}
