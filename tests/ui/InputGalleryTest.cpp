// Draws each input and content widget once and saves its picture under the build folder
// (tests/screenshots), so that their look can be checked by eye.

#include "UiFixture.h"

#include "platform/ui/controls/ActivityLabel.h"
#include "platform/ui/controls/DatePicker.h"
#include "platform/ui/controls/LauncherView.h"
#include "platform/ui/controls/PagingScrollView.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/PickerViewDataSource.h"
#include "platform/ui/controls/PickerViewDelegate.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/media/WebView.h"
#include "platform/ui/tables/TableTextItem.h"
#include "platform/ui/text/TextEditor.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TokenField.h"

#include <QDir>
#include <QSet>

namespace {

// One object both counts the rows and names them, so the two switches on the component must agree:
// 13 rows of hours, 0 to 12, and 4 rows of quarter hours.
class Wheel : public PickerViewDataSource, public PickerViewDelegate
{
public:
    int numberOfComponentsInPickerView(PickerView *) override { return 2; }
    int pickerViewNumberOfRowsInComponent(PickerView *, int component) override
    {
        return component == 0 ? 13 : 4;
    }
    QString pickerViewTitleForRow(PickerView *, int row, int component) override
    {
        // The row number is the hour itself, while minutes go in steps of 15: row 3 of the second
        // wheel reads "45 minutes".
        return component == 0 ? QString("%1 hours").arg(row) : QString("%1 minutes").arg(row * 15);
    }
};

// The number of distinct colours in a picture: a blank or single-colour picture means the
// widget drew nothing of its own.
int colourCount(const QImage &image)
{
    QSet<QRgb> colours;
    // Every second pixel in both directions is enough and reads a quarter of the picture: 320 by
    // 216 takes 160 * 108 = 17280 samples. A detail one pixel wide can fall between them, and an
    // empty image gives 0.
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

} // namespace

class InputGalleryTest : public UiFixture
{
protected:
    // Events are processed between showing and grabbing so that pending layout and painting are
    // done first. The checks are EXPECT, so one bad picture does not keep the later ones from
    // being saved.
    void save(QWidget *widget, const QString &name)
    {
        widget->show();
        QCoreApplication::processEvents();
        const QImage image = widget->grab().toImage();
        // At least three colours are needed: a plain background with one flat colour on it still
        // fails.
        EXPECT_GT(colourCount(image), 2) << name.toStdString();
        EXPECT_TRUE(saveScreenshot(image, name)) << name.toStdString();
    }
};

TEST_F(InputGalleryTest, SavesAPictureOfEachWidget)
{
    // The parents in this test live on the stack and delete the children made with new when the
    // test ends.
    QWidget fields;
    fields.resize(320, 160);
    fields.setStyleSheet("background: white;");
    auto *field = new TextField(&fields);
    field->setGeometry(10, 10, 300, 31);
    field->setPlaceholder("Phone number");
    auto *filled = new TextField(&fields);
    filled->setGeometry(10, 50, 300, 31);
    filled->setText("secret");
    filled->setSecureTextEntry(true);
    auto *editor = new TextEditor(&fields);
    editor->setMaximumNumberOfLines(3);
    // The editor's own height is kept, and it is read after the line limit is set, in case the
    // limit changes it.
    editor->setGeometry(10, 90, 300, editor->height());
    editor->setText("Two lines\nof message text");
    save(&fields, "text-inputs");

    QWidget tokens;
    tokens.resize(320, 120);
    auto *tokenField = new TokenField(&tokens);
    tokenField->setGeometry(0, 0, 320, tokenField->height());
    for (const QString &name : QStringList{"Anna Smith", "Boris", "555-0100", "Dmitri Ivanov"})
        tokenField->addCellWithObject(TableTextItem::itemWithText(name));
    // Index 1 is the second cell, so the picture shows a selected cell beside unselected ones.
    // at() needs the index to exist; four names were added above.
    tokenField->setSelectedCell(tokenField->cellViews().at(1));
    save(&tokens, "token-field");

    // Declared before the picker, which is handed its address twice: locals are destroyed in
    // reverse order, so the wheel outlives the picker.
    Wheel wheel;
    PickerView picker;
    picker.resize(320, 216);
    picker.setDelegate(&wheel);
    picker.setDataSource(&wheel);
    picker.setShowsSelectionIndicator(true);
    // Moves the hours wheel to "2 hours", so the picture shows rows on both sides of the selected
    // one.
    picker.selectRow(2, 0, false);
    save(&picker, "picker");

    DatePicker datePicker;
    datePicker.resize(320, 216);
    datePicker.setDate(QDateTime(QDate(1990, 5, 17), QTime(0, 0), Qt::UTC));
    save(&datePicker, "date-picker");

    LauncherView launcher;
    launcher.resize(320, 300);
    QList<LauncherItemPtr> items;
    for (const QString &title : QStringList{"Settings", "Store", "Quiplet", "Tarnel", "Vicina"})
        items.append(LauncherItem::itemWithTitle(title, "bundle://none.png", "tt://" + title));
    // Two pages, the second with a single item whose image address is empty.
    launcher.setPages({items, {LauncherItem::itemWithTitle("More", "", "tt://more")}});
    save(&launcher, "launcher");

    WebView web;
    web.resize(320, 240);
    web.loadHTMLString("<html><head><title>Help</title></head><body><h2>Help</h2>"
                       "<p>Read the <a href='https://example.invalid/faq'>questions</a>.</p>"
                       "</body></html>");
    save(&web, "web-view");

    QWidget progress;
    progress.resize(320, 200);
    progress.setStyleSheet("background: white;");
    // The label ends at y 150 and the bar starts at 170, so they do not overlap. Their progress
    // differs, 0.4 and 0.7, so the two can be told apart in the picture.
    auto *label = new ActivityLabel(ActivityLabel::Style::WhiteBox, "Loading...", &progress);
    label->setGeometry(0, 0, 320, 150);
    label->setShowsProgress(true);
    label->setProgress(0.4f);
    auto *bar = new ProgressView(ProgressView::Style::Default, &progress);
    bar->setGeometry(10, 170, 300, 9);
    bar->setProgress(0.7f);
    save(&progress, "activity-and-progress");
}
