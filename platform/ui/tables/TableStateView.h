#pragma once

#include <QImage>
#include <QWidget>

class ActivityIndicatorView;
class QLabel;

// What a table screen shows over its rows while it has none to show: loading (a spinner and a
// title), empty or error (an image, a title and a subtitle). Fonts and colours come from the
// global style sheet when the view is made and when its activity is switched.
class TableStateView : public QWidget
{
    Q_OBJECT

public:
    explicit TableStateView(QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);
    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    bool showsActivity() const;
    void setShowsActivity(bool shows);
    // The style sheet's state background at first; a table screen gives its table's colour, so
    // that a clear table (a themed screen's) leaves its background picture in sight.
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutParts();
    void applyTextColor();

    QLabel *m_title;
    QLabel *m_subtitle;
    QImage m_image;
    QRect m_imageRect;
    ActivityIndicatorView *m_spinner;
};
