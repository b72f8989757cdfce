#pragma once

#include <QImage>
#include <QWidget>

// One row of the number-country wheel: an optional picture at the left and the country's name
// in bold, shrinking from 18 to 16 points before it is cut at the tail. Its accessible name is
// its title.
class NumberPickerView : public QWidget
{
    Q_OBJECT

public:
    explicit NumberPickerView(const QString &title, const QImage &image = {},
                              QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QImage image() const { return m_image; }

    static int viewHeight();
    // The screen's width less 40.
    static int viewWidth();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QImage m_image;
};
