#pragma once

#include <QWidget>

#include <functional>

// A container view that asks its controller to lay its parts out whenever it is resized.
class LayoutView : public QWidget
{
public:
    explicit LayoutView(std::function<void()> layout, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> m_layout;
};
