#pragma once

#include "ActionSheetDelegate.h"
#include "DialogView.h"
#include "platform/ui/app/DelegateLifetime.h"

#include <memory>

// A sheet of buttons that rises from the bottom of the window: the destructive button first
// (index 0 when given), then the others, then the cancel button. Never blocks; the window owns
// the sheet and it destroys itself once dismissed.
class ActionSheet : public DialogView
{
    Q_OBJECT

public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate,
                const QString &cancelButtonTitle, const QString &destructiveButtonTitle,
                const QStringList &otherButtonTitles = {});

    int destructiveButtonIndex() const { return m_destructiveButtonIndex; }
    ActionSheetDelegate *delegate() const;
    void setDelegate(ActionSheetDelegate *delegate);

    // The sheet covers the window that holds the view.
    void showInView(QWidget *view);

    static QList<ActionSheet *> visibleActionSheets();
    static ActionSheet *visibleActionSheet();

protected:
    void layoutPanel(QWidget *panel, const QList<QPushButton *> &buttons) override;
    QRect panelFrame(const QSize &panelSize) const override;
    void notifyClicked(int buttonIndex) override;
    void notifyDismissed(int buttonIndex) override;

private:
    int m_destructiveButtonIndex = -1;
    WeakDelegate<ActionSheetDelegate> m_delegate;
};
