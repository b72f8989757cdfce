#pragma once

#include "Style.h"

#include <QWidget>

#include <memory>

// A view drawn by a style chain over its whole bounds. The view's own background stays clear
// so rounded shapes show what lies behind.
class StyledView : public QWidget
{
    Q_OBJECT

public:
    explicit StyledView(QWidget *parent = nullptr);

    std::shared_ptr<Style> styleChain() const { return m_style; }
    void setStyleChain(std::shared_ptr<Style> style);
    // Looks `selector` up in the global style sheet (no state).
    void setStyleWithSelector(const QString &selector);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The view's content for the chain (text, image); the base hands over none.
    virtual void prepareContext(StyleContext &context) const;

private:
    std::shared_ptr<Style> m_style;
};
