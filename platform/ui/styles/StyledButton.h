#pragma once

#include "Style.h"
#include "platform/ui/app/ControlState.h"

#include <QAbstractButton>
#include <QImage>
#include <QMap>

#include <memory>

// A button drawn by a style chain per control state: disabled when not enabled, highlighted
// while pressed, selected when marked so; a state without its own style or title uses the
// normal one. The chain's "image" part, when present, draws the button's image above the
// title (launcher icons); otherwise the chain's image style gets the image.
class StyledButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StyledButton(QWidget *parent = nullptr);

    // Fills every state's style from the global style sheet's `selector` ("primaryButton:").
    void setStylesWithSelector(const QString &selector);
    void setStyleForState(std::shared_ptr<Style> style, ControlState state);
    std::shared_ptr<Style> styleForState(ControlState state) const;

    void setTitleForState(const QString &title, ControlState state);
    QString titleForState(ControlState state) const;
    void setImageForState(const QImage &image, ControlState state);
    QImage imageForState(ControlState state) const;

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The state the button draws in now.
    ControlState state() const;
    std::shared_ptr<Style> currentStyle() const { return styleForState(state()); }

    // The size the current style needs around the title.
    QSize sizeThatFits() const;
    void sizeToFit();
    QSize sizeHint() const override { return sizeThatFits(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    StyleContext contextForState(ControlState state) const;

    QMap<ControlState, std::shared_ptr<Style>> m_styles;
    QMap<ControlState, QString> m_titles;
    QMap<ControlState, QImage> m_images;
    bool m_selected = false;
};
