/*
 * Lays out and paints a bar with a line edit and a Cancel button, and turns their signals and
 * focus events into delegate calls. Edits, return and Cancel arrive through signals, focus changes
 * through an event filter on the field. Each path asks liveDelegate right before the call, so an
 * unset or destroyed delegate is passed over. The children are placed by hand in layoutSubviews,
 * which runs again when the size, the inset or the Cancel button changes.
 */
#include "SearchBar.h"

#include "SearchBarDelegate.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Localizer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int searchBarMargin = 6;
constexpr int fieldHeight = 30;
constexpr int cancelWidth = 62;

} // namespace

SearchBar::SearchBar(QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_cancelButton(new QPushButton(this))
{
    setFixedHeight(barHeight);
    m_field->setClearButtonEnabled(true);
    // Only a click (or the screen, for a key that starts a search) puts the focus here: never
    // the window's chain when the focused widget goes away (an alert, a deleted row, a screen
    // left), which would start a search nobody asked for.
    m_field->setFocusPolicy(Qt::ClickFocus);
    m_field->setStyleSheet(QStringLiteral(
        "QLineEdit{background:white;border:1px solid rgb(150,160,170);border-radius:14px;"
        "padding:0 10px;}"));
    // QLineEdit has no signal for gaining the focus, so the bar watches the field's events itself.
    m_field->installEventFilter(this);
    // textEdited reports only the user's edits; textChanged would also fire for setText.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (auto *delegate = liveDelegate())
            delegate->searchBarTextDidChange(this, text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (auto *delegate = liveDelegate())
            delegate->searchBarSearchButtonClicked(this);
    });
    m_cancelButton->setText(Localizer::localizedString(QStringLiteral("Cancel")));
    // A click on Cancel leaves the focus in the field, so the click itself does not report an end
    // of editing first.
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (auto *delegate = liveDelegate())
            delegate->searchBarCancelButtonClicked(this);
    });
    sizeToFit();
}

SearchBar::~SearchBar() = default;

SearchBarDelegate *SearchBar::delegate() const
{
    return liveDelegate();
}

void SearchBar::setDelegate(SearchBarDelegate *delegate)
{
    m_delegate.set(delegate);
}

SearchBarDelegate *SearchBar::liveDelegate() const
{
    return m_delegate.get();
}

QString SearchBar::text() const
{
    return m_field->text();
}

void SearchBar::setText(const QString &text)
{
    m_field->setText(text);
}

QString SearchBar::placeholder() const
{
    return m_field->placeholderText();
}

void SearchBar::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholderText(placeholder);
}

void SearchBar::setShowsCancelButton(bool shows, bool animated)
{
    // The change shows at once, whatever `animated` says.
    Q_UNUSED(animated)
    m_showsCancelButton = shows;
    m_cancelButton->setVisible(shows);
    layoutSubviews();
}

void SearchBar::setTrailingInset(int inset)
{
    inset = qMax(0, inset);
    if (inset == m_trailingInset)
        return;
    m_trailingInset = inset;
    layoutSubviews();
}

void SearchBar::sizeToFit()
{
    const int width =
        parentWidget() ? parentWidget()->width() : Device::current().screenSize().width();
    resize(width, barHeight);
}

void SearchBar::becomeFirstResponder()
{
    // The click policy governs only focus given by the user; setFocus from code still works.
    m_field->setFocus(Qt::OtherFocusReason);
}

void SearchBar::resignFirstResponder()
{
    if (m_field->hasFocus())
        m_field->clearFocus();
}

bool SearchBar::isFirstResponder() const
{
    return m_field->hasFocus();
}

QSize SearchBar::sizeHint() const
{
    return {Device::current().screenSize().width(), barHeight};
}

bool SearchBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn) {
            if (auto *delegate = liveDelegate())
                delegate->searchBarTextDidBeginEditing(this);
        } else if (event->type() == QEvent::FocusOut) {
            // The focus also goes out when the window is deactivated, so editing can end without
            // the user leaving the field.
            if (auto *delegate = liveDelegate())
                delegate->searchBarTextDidEndEditing(this);
        }
    }
    // The event is only observed; passing it on lets the field handle its focus as usual.
    return QWidget::eventFilter(watched, event);
}

void SearchBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void SearchBar::layoutSubviews()
{
    const int top = (height() - fieldHeight) / 2;
    // Works inwards from the right edge. In a 320 by 44 bar without an inset, top is 7 and right
    // starts at 314; Cancel takes 252 to 314, right drops to 246 and the field gets x 6 and width
    // 240. Without Cancel the field is 308 wide.
    int right = width() - m_trailingInset - searchBarMargin;
    if (m_showsCancelButton) {
        m_cancelButton->setGeometry(right - cancelWidth, top, cancelWidth, fieldHeight);
        right -= cancelWidth + searchBarMargin;
    }
    // A narrow bar or a large inset would make the width negative, so it stops at zero.
    m_field->setGeometry(searchBarMargin, top, qMax(0, right - searchBarMargin), fieldHeight);
}

void SearchBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(221, 226, 230));
    gradient.setColorAt(1, QColor(184, 193, 201));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor(150, 160, 170));
    // The last pixel row is height() - 1; a line at height() would fall outside the widget.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
