/*
 * Puts the real sign-up, terms and profile screens into a visible window for each test and gives
 * the tests helpers to open them, read their rows and tap them. SetUp registers screen classes by
 * name first and then maps addresses to those names, so that openURL() can build a screen from an
 * address. The helpers work on the shared Settings, Navigator and Application, so a test puts its
 * values into Settings before it opens a table. Rows are read from the table's data source but
 * tapped through its TableView, which covers both what a table holds and how it reacts.
 */
#pragma once

#include "Classes/account/signup/ChangeNumberFromCountryController2.h"
#include "Classes/account/signup/ReacceptTandCController.h"
#include "Classes/account/signup/SignUpMainController2.h"
#include "Classes/account/signup/SignUpSettingsController.h"
#include "Classes/shell/network/NetworkOperation.h"
#include "Classes/shell/settings/Settings.h"
#include "Classes/shell/styles/GlobalStyleSheet.h"
#include "tests/support/ScreenReset.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TempEnvironment.h"
#include "tests/ui/TableTestSupport.h"

#include "platform/ui/PlatformUi.h"
#include "platform/ui/tables/PlatformTable.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The sign-up screens in the application's window, in English, with the global style sheet and
// the bundle's pictures. Every editor address opens a plain stand-in screen titled after its
// class, so that a test sees which editor a row opened.
class SignUpFixture : public TempEnvironment
{
protected:
    void SetUp() override
    {
        TempEnvironment::SetUp();
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault() below. TearDown puts it back for the tests that follow in the same
        // process.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(u"en_US"_s));
        // Comes after the base SetUp, so that the instance made by the next sharedInstance() call
        // belongs to this test's environment.
        Settings::resetSharedInstanceForTesting();
        Animation::setDurationsDisabled(true);
        resetScreens();
        GlobalStyleSheet::install();
        registerScreenClass<SignUpMainController2>(
            {}, [](const QString &, const QVariantMap &) { return new SignUpMainController2(); });
        registerScreenClass<SignUpSettingsController>({}, [](const QString &, const QVariantMap &) {
            return new SignUpSettingsController();
        });
        registerScreenClass<ReacceptTandCController>(
            {}, [](const QString &, const QVariantMap &) { return new ReacceptTandCController(); });
        registerScreenClass<ChangeNumberFromCountryController2>(
            {}, [](const QString &, const QVariantMap &) {
                return new ChangeNumberFromCountryController2();
            });
        for (const QString &editor : {u"ChangeNameController"_s, u"ChangeEmailController"_s,
                                      u"ChangeDateOfBirthController"_s, u"ChangeGenderController"_s,
                                      u"ChangeZipcodeController"_s}) {
            // The name is captured by value because the factory runs long after the loop and its
            // temporary list are gone.
            ViewControllerRegistry::sharedInstance().registerClass(
                editor, {}, [editor](const QString &, const QVariantMap &) -> ViewController * {
                    auto *screen = new ViewController();
                    screen->setTitle(editor);
                    return screen;
                });
        }
        ViewControllerRegistry::sharedInstance().registerClass(
            u"HostScreen"_s, {}, [](const QString &, const QVariantMap &) -> ViewController * {
                auto *screen = new ViewController();
                screen->setTitle(u"Host"_s);
                return screen;
            });
        URLMap &map = Navigator::sharedInstance().urlMap();
        map.fromSharedViewController(this, u"tt://host"_s, u"HostScreen"_s);
        // The sign-up table is modal and the profile table below is shared. Tests therefore leave
        // the first with handleBack() or one of its buttons and wait for the modal to go, and
        // leave the second by popping it.
        map.fromModalViewController(this, u"tt://signUpMain"_s, u"SignUpMainController2"_s);
        map.fromModalViewController(this, u"tt://reacceptTandC"_s, u"ReacceptTandCController"_s);
        map.fromSharedViewController(this, u"tt://signUpSettings"_s, u"SignUpSettingsController"_s);
        Application::sharedInstance().window().makeKeyAndVisible();
        // Needs the mapping and the visible window from above. The host stays underneath and gives
        // the profile table a screen to be popped back to.
        Navigator::sharedInstance().openURL(u"tt://host"_s);
    }

    void TearDown() override
    {
        // The terms screen queues a settings upload; it ends before the data folder goes.
        NetworkOperation::queue().cancelAllOperations();
        // A cancelled operation can still be in the queue for a moment, so the screens and
        // settings are not reset until it has drained.
        waitUntil([] { return NetworkOperation::queue().operationCount() == 0; });
        resetScreens();
        Settings::resetSharedInstanceForTesting();
        // The base environment goes last, after everything that was set up on top of it.
        QLocale::setDefault(m_locale);
        TempEnvironment::TearDown();
    }

    // Sets the list of countries that the service is said to offer. A null string removes the
    // entry, as if no list had come, while an empty string that is not null would be stored as a
    // value. The map is a local copy, so the change counts only once it is written back.
    static void offerCountries(const QString &codes)
    {
        QVariantMap initialized = Settings::sharedInstance().initializedSettings();
        if (codes.isNull())
            initialized.remove(u"NumberFromCountry"_s);
        else
            initialized.insert(u"NumberFromCountry"_s, codes);
        Settings::sharedInstance().setInitializedSettings(initialized);
    }

    // Returns null when nothing opened and also when the opened screen is of another class than T,
    // so callers assert on the result before using it.
    template <typename T> static T *open(const QString &url)
    {
        ViewController *opened = Navigator::sharedInstance().openURL(url);
        QCoreApplication::processEvents();
        return qobject_cast<T *>(opened);
    }

    static ViewController *topScreen() { return Navigator::sharedInstance().topViewController(); }

    // The rows of a table's section as (text, picture) pairs; a subtitle row as "text|subtitle".
    static QList<std::pair<QString, QString>> rowsOf(TableViewController *screen, int section)
    {
        QList<std::pair<QString, QString>> rows;
        // The cast gives null for a table without a sectioned source. That case and a section past
        // the end both return an empty list, so the caller's comparison fails with readable output
        // instead of a crash in at().
        auto source = std::dynamic_pointer_cast<SectionedDataSource>(screen->dataSource());
        if (!source || section >= source->items().size())
            return rows;
        for (const TableItemPtr &item : source->items().at(section)) {
            // The types are tried from the richest to the plainest, so an item that also passes as
            // a simpler one keeps its subtitle or picture. A row with text Name and subtitle Ann
            // Lee reads as "Name|Ann Lee".
            if (auto *subtitle = dynamic_cast<TableSubtitleItem *>(item.get()))
                rows.append({subtitle->text() + u'|' + subtitle->subtitle(), subtitle->imageURL()});
            else if (auto *image = dynamic_cast<TableImageItem *>(item.get()))
                rows.append({image->text(), image->imageURL()});
            else if (auto *text = dynamic_cast<TableTextItem *>(item.get()))
                rows.append({text->text(), QString()});
            else
                rows.append({u"<widget>"_s, QString()});
        }
        return rows;
    }

    static QStringList textsOf(TableViewController *screen, int section)
    {
        QStringList texts;
        for (const auto &[text, picture] : rowsOf(screen, section))
            texts.append(text);
        return texts;
    }

    // Takes the section before the row, while indexPathForRow() takes the row first. Swapping them
    // compiles and taps another row.
    static void tapRow(TableViewController *screen, int section, int row)
    {
        TableView *table = screen->tableView();
        // The row is brought into view without animation, and the events are run before the tap,
        // so that the tap meets the row at its final place. The second run of events lets the
        // screen it opens appear.
        table->scrollToRowAtIndexPath(IndexPath::indexPathForRow(row, section),
                                      TableView::ScrollPosition::Middle, false);
        QCoreApplication::processEvents();
        touch::tapRow(table, IndexPath::indexPathForRow(row, section));
        QCoreApplication::processEvents();
    }

    static void tapWidget(QWidget *widget)
    {
        // A failed ASSERT returns from this helper only. The test is marked as failed but goes on
        // without the tap.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(widget->isVisible());
        touch::tapWidget(widget);
        QCoreApplication::processEvents();
    }

    static void screenshot(const QString &name)
    {
        QCoreApplication::processEvents();
        // An EXPECT, so a picture that cannot be saved fails the test but does not stop its
        // remaining checks.
        EXPECT_TRUE(saveScreenshot(Application::sharedInstance().window().grab().toImage(), name));
    }

private:
    // The default locale from before the test, held between SetUp and TearDown.
    QLocale m_locale;
};
