#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

// A button in a navigation bar or toolbar: a system item, a text or image button (plain,
// bordered or done style), a custom view, or a fixed or flexible space. Pressing it emits
// triggered(); tests press it with trigger(). The item owns its custom view.
class BarButtonItem : public QObject
{
    Q_OBJECT

public:
    enum class SystemItem {
        None,
        Done,
        Cancel,
        Edit,
        Compose,
        Reply,
        Trash,
        Action,
        FlexibleSpace,
        FixedSpace
    };
    enum class Style { Plain, Bordered, Done };

    static BarButtonItem *systemItem(SystemItem item, QObject *parent = nullptr);
    BarButtonItem(const QString &title, Style style, QObject *parent = nullptr);
    BarButtonItem(const QImage &image, Style style, QObject *parent = nullptr);
    // A custom view in place of a button (a segmented control, a spinner).
    explicit BarButtonItem(QWidget *customView, QObject *parent = nullptr);
    ~BarButtonItem() override;

    SystemItem system() const { return m_system; }
    Style style() const { return m_style; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QWidget *customView() const { return m_customView; }
    bool isSpace() const;
    // The width of a fixed space (and a minimum width for buttons); 0 for the natural width.
    int width() const { return m_width; }
    void setWidth(int width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Presses the item, as a tap on its button does. A disabled item ignores it.
    void trigger();

    // The widget a bar shows for this item; nullptr for spaces.
    QWidget *makeWidget(QWidget *parent);

Q_SIGNALS:
    void triggered();
    void changed();

private:
    BarButtonItem(SystemItem item, QObject *parent);

    SystemItem m_system = SystemItem::None;
    Style m_style = Style::Plain;
    QString m_title;
    QImage m_image;
    QPointer<QWidget> m_customView;
    int m_width = 0;
    bool m_enabled = true;
    int m_tag = 0;
};
