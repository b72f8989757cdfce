#pragma once

#include "AppActionSheetControllerDelegate.h"
#include "platform/ui/app/DelegateLifetime.h"

#include "platform/ui/app/ActionSheet.h"
#include "platform/ui/app/ActionSheetDelegate.h"
#include "platform/ui/navigation/ViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>

// A screen-like holder of an action sheet: buttons with optional URLs are added in order (their
// indices are the order of adding), the sheet is shown in a given view with the appearance
// callbacks around it, and the button that closes it goes to the delegate, which decides
// whether its URL opens through the navigator.
class AppActionSheetController : public ViewController, public ActionSheetDelegate
{
    Q_OBJECT

public:
    AppActionSheetController(const QString &title, AppActionSheetControllerDelegate *delegate,
                             QObject *parent = nullptr);

    QString title() const { return m_title; }
    AppActionSheetControllerDelegate *delegate() const;

    // Answer the new button's index.
    int addButtonWithTitle(const QString &title, const QString &URL = {});
    int addCancelButtonWithTitle(const QString &title, const QString &URL = {});
    int cancelButtonIndex() const { return m_cancelButtonIndex; }
    int numberOfButtons() const { return int(m_buttonTitles.size()); }
    QString buttonURLAtIndex(int index) const { return m_buttonURLs.value(index); }

    // viewWillAppear, the sheet shown over the window that holds `view`, then viewDidAppear.
    void showInView(QWidget *view, bool animated);
    // The sheet on show, or null.
    ActionSheet *actionSheet() const { return m_sheet; }

    // ActionSheetDelegate
    void actionSheetDidDismissWithButtonIndex(ActionSheet *actionSheet, int buttonIndex) override;

private:
    QString m_title;
    WeakDelegate<AppActionSheetControllerDelegate> m_delegate;
    QStringList m_buttonTitles;
    QStringList m_buttonURLs;
    int m_cancelButtonIndex = -1;
    QPointer<ActionSheet> m_sheet;
};
