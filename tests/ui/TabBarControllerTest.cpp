/*
 * Drives a tab bar controller holding a bare screen and a navigation stack, and checks selection
 * by tag, by button and by index. Both screens write their lifecycle calls into one shared log, so
 * the order of calls across the two can be compared. The controller becomes the window's root
 * first, which makes the first tab appear before any switching.
 */
#include "RecordingScreen.h"
#include "UiFixture.h"

#include <QToolButton>

class TabBarControllerTest : public UiFixture
{
};

TEST_F(TabBarControllerTest, TabsSwitchWithAppearanceAndTags)
{
    QStringList log;
    auto *inbox = new RecordingScreen("inbox", &log);
    auto *contacts = new RecordingScreen("contacts", &log);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // A stack in a tab shows the stack's own item.
    auto *contactsStack = new NavigationController(contacts);
    contactsStack->tabBarItem()->setTitle("Contacts");
    contactsStack->tabBarItem()->setImage(image);
    contactsStack->tabBarItem()->setTag(42);
    auto *tabs = new TabBarController;
    tabs->setViewControllers({inbox, contactsStack});
    shownWindow().setRootViewController(tabs);
    EXPECT_EQ(tabs->selectedViewController(), inbox);
    EXPECT_TRUE(inbox->isViewVisible());
    EXPECT_EQ(contacts->tabBarController(), tabs);

    // Leaves only the calls made by the switch. The viewDidLoad among them shows that a tab's view
    // loads when it is first selected.
    log.clear();
    ASSERT_TRUE(tabs->selectTabWithTag(42));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(log,
              (QStringList{"inbox.willDisappear", "contacts.viewDidLoad", "contacts.willAppear",
                           "inbox.didDisappear", "contacts.didAppear"}));
    // An unknown tag returns false and keeps the current tab.
    EXPECT_FALSE(tabs->selectTabWithTag(7));
    EXPECT_EQ(Navigator::sharedInstance().topViewController(), contacts);

    auto *first = qobject_cast<QToolButton *>(tabs->tabButton(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "inbox");
    auto *second = qobject_cast<QToolButton *>(tabs->tabButton(1));
    EXPECT_EQ(second->text(), "Contacts");
    EXPECT_FALSE(second->icon().isNull());
    first->click();
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_TRUE(first->isChecked());
    tabs->setSelectedIndex(9); // out of range: nothing
    EXPECT_EQ(tabs->selectedIndex(), 0);
}
