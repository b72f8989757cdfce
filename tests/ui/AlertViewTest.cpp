/*
 * Drives alerts and action sheets in the application's window by click, by index, by title and by
 * dismissal from code, then compares what a recording delegate was told, and in which order. One
 * delegate class serves both kinds, with "sheet" in front of the sheet's events to keep them
 * apart. The tests delete no dialog themselves; a closed one goes with Qt's deferred deletion.
 */
#include "UiFixture.h"

#include <QPushButton>

namespace {

class RecordingDelegate : public AlertViewDelegate, public ActionSheetDelegate
{
public:
    void alertViewClickedButtonAtIndex(AlertView *alert, int index) override
    {
        // The tag is read from the alert passed in, so the text also shows which alert made the
        // call.
        events.append(QString("clicked %1 tag %2").arg(index).arg(alert->tag()));
    }
    void alertViewDidDismissWithButtonIndex(AlertView *, int index) override
    {
        events.append(QString("dismissed %1").arg(index));
    }
    void actionSheetClickedButtonAtIndex(ActionSheet *, int index) override
    {
        events.append(QString("sheet clicked %1").arg(index));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet *, int index) override
    {
        events.append(QString("sheet dismissed %1").arg(index));
    }
    QStringList events;
};

} // namespace

class AlertViewTest : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Shows the window before any dialog, as the tests expect dialogs to appear inside it.
        shownWindow();
    }
};

TEST_F(AlertViewTest, ButtonPressTellsTheDelegateAndCloses)
{
    RecordingDelegate delegate;
    // The cancel button comes first, then the others: Cancel is 0, Retry 1 and Help 2.
    auto *alert = new AlertView("Error", "No Internet", &delegate, "Cancel", {"Retry", "Help"});
    alert->setTag(7);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Retry");
    EXPECT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);

    alert->show(); // returns at once
    ASSERT_EQ(AlertView::visibleAlert(), alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->window(), &Application::sharedInstance().window());
    QPointer<AlertView> guard(alert);

    AlertView::visibleAlert()->button(1)->click();
    // The click is told before the dismissal, both with the pressed button's index.
    EXPECT_EQ(delegate.events, (QStringList{"clicked 1 tag 7", "dismissed 1"}));
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    // A deferred deletion waits for control to return to the event loop, which does not happen
    // inside a test, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(AlertViewTest, ProgrammaticDismissalReportsOnlyTheDismissal)
{
    RecordingDelegate delegate;
    auto *alert = new AlertView("Title", QString(), &delegate, "OK");
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(delegate.events, QStringList{"dismissed 0"});
    // A second dismissal or a late press changes nothing.
    alert->dismissWithClickedButtonIndex(0, false);
    // The alert can still be called here because its deferred deletion has not been delivered;
    // turning the event loop before this line could leave a dangling pointer.
    alert->pressButton(0);
    EXPECT_EQ(delegate.events, QStringList{"dismissed 0"});
}

TEST_F(AlertViewTest, PressByTitleAndOutOfRangeIndices)
{
    RecordingDelegate delegate;
    auto *first = new AlertView("First", "", &delegate, QString(), {"A", "B"});
    auto *second = new AlertView("Second", "", nullptr, "OK");
    first->show();
    second->show();
    // An empty cancel title makes no button, so the index is -1 and A and B move up to 0 and 1.
    EXPECT_EQ(first->cancelButtonIndex(), -1);
    EXPECT_EQ(AlertView::visibleAlerts().size(), 2);
    EXPECT_EQ(AlertView::visibleAlert(), second);
    // An alert without a delegate closes quietly.
    EXPECT_TRUE(second->pressButtonWithTitle("OK"));
    // Closing the newer alert brings the earlier one back as the visible one.
    EXPECT_EQ(AlertView::visibleAlert(), first);
    // With two buttons, index 5 names none: no event comes and the alert stays open for the
    // presses below.
    first->pressButton(5);
    EXPECT_TRUE(delegate.events.isEmpty());
    EXPECT_FALSE(first->pressButtonWithTitle("C"));
    EXPECT_TRUE(first->pressButtonWithTitle("B"));
    EXPECT_EQ(delegate.events, (QStringList{"clicked 1 tag 0", "dismissed 1"}));
}

TEST_F(AlertViewTest, ADelegateDestroyedFirstIsNotCalled)
{
    auto delegate = std::make_unique<RecordingDelegate>();
    auto *alert = new AlertView("Title", "", delegate.get(), "OK");
    alert->show();
    // The alert must notice this by itself, since nobody clears its delegate pointer.
    delegate.reset();
    EXPECT_EQ(alert->delegate(), nullptr);
    alert->pressButton(0); // must not touch the dead delegate
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(AlertViewTest, ActionSheetOrdersDestructiveOthersThenCancel)
{
    RecordingDelegate delegate;
    auto *sheet = new ActionSheet("Message", &delegate, "Cancel", "Delete", {"Copy", "Forward"});
    // Delete is 0, Copy 1, Forward 2 and Cancel 3, so unlike in an alert the cancel button is
    // last.
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Copy");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(Application::sharedInstance().window().contentArea());
    ASSERT_EQ(ActionSheet::visibleActionSheet(), sheet);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
    // The sheet sits at the bottom of the window.
    QWidget *panel = sheet->findChild<QWidget *>("DialogPanel");
    ASSERT_NE(panel, nullptr);
    // QRect::bottom() is the last row inside the rectangle: in a sheet 480 high, a panel touching
    // the edge answers 479.
    EXPECT_EQ(panel->geometry().bottom(), sheet->height() - 1);
    sheet->button(2)->click();
    EXPECT_EQ(delegate.events, (QStringList{"sheet clicked 2", "sheet dismissed 2"}));
    EXPECT_EQ(ActionSheet::visibleActionSheet(), nullptr);
}
