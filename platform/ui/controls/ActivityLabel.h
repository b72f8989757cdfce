#pragma once

#include <QWidget>

class ActivityIndicatorView;
class ProgressView;

// A spinner with a line of text, as shown over a screen while something loads: in a dark
// rounded box over a dimmed view (WhiteBox), in a grey bar along the bottom (BlackBanner), or
// plain on a white background (Gray). An optional progress bar shows under the text.
class ActivityLabel : public QWidget
{
    Q_OBJECT

public:
    enum class Style { Gray, White, WhiteBox, BlackBox, BlackBanner };

    explicit ActivityLabel(Style style = Style::Gray, const QString &text = QString(),
                           QWidget *parent = nullptr);

    Style style() const { return m_style; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool isAnimating() const;
    void setAnimating(bool animating);
    bool showsProgress() const { return m_showsProgress; }
    void setShowsProgress(bool shows);
    float progress() const;
    void setProgress(float progress);

    ActivityIndicatorView *indicator() const { return m_indicator; }
    // The text's rectangle in the label (tests read where it is drawn).
    QRect textRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect boxRect() const;
    void layoutParts();

    Style m_style;
    QString m_text;
    ActivityIndicatorView *m_indicator;
    ProgressView *m_progressView;
    bool m_showsProgress = false;
};
