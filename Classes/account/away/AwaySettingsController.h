#pragma once

#include "platform/ui/tables/SearchBar.h"
#include "platform/ui/tables/SearchDisplayController.h"
#include "platform/ui/tables/TableViewController.h"
#include "platform/ui/text/TextFieldDelegate.h"

#include <QLabel>
#include <QPointer>

class AwaySettingsDataSource;

// The away-mode screen at "tt://settings/away": a switch that turns away mode on or off and,
// while it is on, the choice of the away message (a server preset or the user's own text). The
// choices are stored at once; the server hears of them through one settings upload when the
// user leaves the screen. While it lives it maps "tt://changeAwayDuration" to the duration
// screen.
//
// Leaving with away mode switched on during the visit tells the inbox that the user has just
// chosen it, so that it does not ask at once whether to switch it off.
//
// The custom message is limited to the longest message the account may send. A text typed but
// not yet confirmed with Return is kept when the screen is left (a blank one is not).
class AwaySettingsController : public TableViewController, public TextFieldDelegate
{
    Q_OBJECT

public:
    static const QString kAwayDurationURL;
    static const QString kAwayDurationClassName;

    AwaySettingsController();
    ~AwaySettingsController() override;

    bool originalAwaySetting() const { return m_originalAwaySetting; }
    std::shared_ptr<AwaySettingsDataSource> awayDataSource() const;
    QLabel *introLabel() const { return m_introLabel; }

    // The switch's change.
    void didChangeAway(bool on);
    void didSelectObject(const TableItemPtr &object, const IndexPath &atIndexPath) override;
    // Stores what leaving stores and queues the upload (and a receive when away mode went off).
    void saveAway();

    // TextFieldDelegate (the custom message).
    bool textFieldShouldChangeCharactersInRange(TextField *field, const TextRange &range,
                                                const QString &replacementString) override;
    bool textFieldShouldReturn(TextField *field) override;

    bool persistView(QVariantMap &state) override;

protected:
    void createModel() override;
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void refreshModel();
    void layoutViews();
    // Whether the screen is going away for good (not merely covered by another screen).
    bool isLeaving() const;

    bool m_originalAwaySetting = false;
    QPointer<QLabel> m_introLabel;
};
