#pragma once

#include "TableItem.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class URLImageView;

// A row's live widget. The table gives it a frame; the cell lays out its subviews in
// layoutSubviews from that frame, inside contentRect(), which leaves room for the edit-mode
// delete control, the delete-confirmation button, the accessory and the grouped style's margins.
// Cells are reused by the table for other rows: setObject() fills one for an item (setting the
// same item again refills it) and prepareForReuse() clears its transient state.
//
// Fonts and colours come from the global style sheet through the hooks below: labels take them
// when they are made and when a subclass fills them for an item, painting asks on every paint.
class TableViewCell : public QWidget
{
    Q_OBJECT

public:
    enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
    enum class SelectionStyle { None, Blue, Gray };
    // Where a grouped row sits in its section, for its rounded corners.
    enum class GroupPosition { None, Top, Middle, Bottom, Single };

    static constexpr int defaultRowHeight = 44;
    static constexpr int groupedMargin = 10;
    static constexpr int editControlWidth = 32;
    static constexpr int padding = 10;

    explicit TableViewCell(QWidget *parent = nullptr);
    ~TableViewCell() override;

    // The height a row of this class needs for the item at the given table width.
    static int rowHeightForObject(const TableItemPtr &object, int width);

    TableItemPtr object() const { return m_object; }
    virtual void setObject(const TableItemPtr &object);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(const QString &identifier) { m_reuseIdentifier = identifier; }
    virtual void prepareForReuse();

    // Made on first use.
    QLabel *textLabel();
    QLabel *detailTextLabel();
    URLImageView *imageView();

    AccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(AccessoryType type);
    QWidget *accessoryView() const { return m_accessoryView; }
    // The cell takes the view; a previous one is destroyed.
    void setAccessoryView(QWidget *view);
    SelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(SelectionStyle style) { m_selectionStyle = style; }

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    bool isEditing() const { return m_editing; }
    // With `showsDeleteControl`, edit mode shows the red delete control at the left.
    void setEditing(bool editing, bool showsDeleteControl = true);
    bool showsDeleteControl() const { return m_editing && m_showsDeleteControl; }
    bool isShowingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    void setShowingDeleteConfirmation(bool showing, const QString &buttonTitle = {});
    QPushButton *deleteConfirmationButton() const { return m_confirmButton; }
    QToolButton *deleteControl() const { return m_deleteControl; }

    GroupPosition groupPosition() const { return m_groupPosition; }
    virtual void setGroupPosition(GroupPosition position);
    bool isSeparatorVisible() const { return m_separatorVisible; }
    void setSeparatorVisible(bool visible);
    // A transparent colour lets the table's background view show through. A colour set here is
    // the cell's own: it stays whatever colour the table gives its cells, so that a cell drawing
    // its own background (a themed row picture) is never painted over.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color);
    // The table's colour for its cells: taken only while the cell has no colour of its own.
    void setTableBackgroundColor(const QColor &color);

    // The part of the frame the subclass lays its subviews out in.
    QRect contentRect() const;
    // Lays out the subviews from the frame; called on resize and after setObject.
    virtual void layoutSubviews();
    void setNeedsLayout();

    // Style hooks.
    static QFont textFont();
    static QFont detailFont();
    virtual QColor textColor() const;
    virtual QColor detailTextColor() const;
    virtual QColor highlightedTextColor() const;
    virtual QColor selectedBackgroundColor() const;
    virtual QColor separatorColor() const;
    virtual QColor accessoryColor() const;
    virtual QColor checkmarkColor() const;

Q_SIGNALS:
    void deleteControlTapped();
    void deleteConfirmed();
    void accessoryButtonTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Gives a label the colour it has while the row is not highlighted.
    void setLabelColor(QLabel *label, const QColor &color);

private:
    int accessoryWidth() const;
    void layoutChrome();
    void applyHighlight();
    QRect groupRect() const;

    TableItemPtr m_object;
    QString m_reuseIdentifier;
    QLabel *m_textLabel = nullptr;
    QLabel *m_detailTextLabel = nullptr;
    URLImageView *m_imageView = nullptr;
    AccessoryType m_accessoryType = AccessoryType::None;
    QPointer<QWidget> m_accessoryView;
    QToolButton *m_detailButton = nullptr;
    SelectionStyle m_selectionStyle = SelectionStyle::Blue;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showsDeleteControl = true;
    bool m_showingDeleteConfirmation = false;
    QToolButton *m_deleteControl = nullptr;
    QPushButton *m_confirmButton = nullptr;
    GroupPosition m_groupPosition = GroupPosition::None;
    bool m_separatorVisible = true;
    QColor m_backgroundColor;
    bool m_ownBackground = false;
};
