/*
 * Follows a screen from registration to a live object. The URL map turns a URL into a class name,
 * an initializer and an argument, and the registry turns those into a new screen, whose noteId
 * shows that the argument arrived. Both are shared instances, so the checks for absent entries
 * hold only if no registrations from an earlier test remain.
 */
#include "UiFixture.h"

using namespace Qt::StringLiterals;

namespace {

// Q_OBJECT is what lets qobject_cast recognise this class; since it is declared in a .cpp, the
// .moc include at the end of the file is needed too.
class NotesScreen : public ViewController
{
    Q_OBJECT

public:
    explicit NotesScreen(const QString &id) : noteId(id) {}
    QString noteId;
};

} // namespace

class ScreenRegistrationTest : public UiFixture
{
protected:
    URLMap &map() { return Navigator::sharedInstance().urlMap(); }
};

TEST_F(ScreenRegistrationTest, OneCallNamesTheClassTheInitialiserAndTheKind)
{
    const auto make = [](const QString &id, const QVariantMap &) {
        return new NotesScreen(id);
    };
    ASSERT_TRUE(registerScreen<NotesScreen>(this, u"tt://notes/(initWithNoteId:)"_s, make,
                                            {ScreenKind::Shared, u"tt://home"_s}));
    ASSERT_TRUE(registerScreen<NotesScreen>(this, u"tt://newNote"_s, make, {ScreenKind::Modal}));

    const auto shared = map().match(u"tt://notes/42"_s);
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->className, u"NotesScreen"_s);
    EXPECT_EQ(shared->initializer, u"initWithNoteId:"_s);
    EXPECT_EQ(shared->mode, URLMap::Mode::Shared);
    EXPECT_EQ(shared->parentURL, u"tt://home"_s);
    const auto modal = map().match(u"tt://newNote"_s);
    ASSERT_TRUE(modal.has_value());
    EXPECT_EQ(modal->mode, URLMap::Mode::Modal);

    // The registry makes the screen under the same names the map gives.
    ViewControllerRegistry &registry = ViewControllerRegistry::sharedInstance();
    EXPECT_TRUE(registry.contains(u"NotesScreen"_s, u"initWithNoteId:"_s));
    EXPECT_TRUE(registry.contains(u"NotesScreen"_s, QString()));
    std::unique_ptr<ViewController> made(
        registry.create(shared->className, shared->initializer, u"42"_s, {}));
    // Must stay an ASSERT: the static_cast below would be undefined on a null or different object.
    ASSERT_NE(qobject_cast<NotesScreen *>(made.get()), nullptr);
    EXPECT_EQ(static_cast<NotesScreen *>(made.get())->noteId, u"42"_s);
}

TEST_F(ScreenRegistrationTest, AMalformedPatternRegistersNothing)
{
    const auto make = [](const QString &id, const QVariantMap &) {
        return new NotesScreen(id);
    };
    EXPECT_FALSE(registerScreen<NotesScreen>(this, u"tt://(initWithNoteId:)/tail"_s, make));
    // A refused pattern must leave neither half behind, so the registry and the map are both
    // checked.
    EXPECT_FALSE(
        ViewControllerRegistry::sharedInstance().contains(u"NotesScreen"_s, u"initWithNoteId:"_s));
    EXPECT_TRUE(map().patterns().isEmpty());
}

TEST_F(ScreenRegistrationTest, AClassRegisteredAloneOpensUnderAPatternAnOwnerMapsByName)
{
    // Fills the registry only; the map stays empty until a pattern names the class.
    registerScreenClass<NotesScreen>(
        u"initWithNoteId:"_s,
        [](const QString &id, const QVariantMap &) { return new NotesScreen(id); });
    EXPECT_TRUE(map().patterns().isEmpty());

    // Only the address of this int is used, as the owner of the mapping.
    int menu = 0;
    ASSERT_TRUE(map().fromSharedViewController(&menu, u"tt://menu/notes/(initWithNoteId:)"_s,
                                               u"NotesScreen"_s));
    const auto match = map().match(u"tt://menu/notes/7"_s);
    ASSERT_TRUE(match.has_value());
    // The argument comes from the match itself here, so the 7 travels all the way from the URL to
    // noteId.
    std::unique_ptr<ViewController> made(ViewControllerRegistry::sharedInstance().create(
        match->className, match->initializer, match->argument, {}));
    ASSERT_NE(qobject_cast<NotesScreen *>(made.get()), nullptr);
    EXPECT_EQ(static_cast<NotesScreen *>(made.get())->noteId, u"7"_s);
}

#include "ScreenRegistrationTest.moc"
