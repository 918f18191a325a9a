#pragma once

#include <QString>
#include <QWidget>

// A panel with curved corners and a translucent white fill over the window's background, with
// its caption in bold on a green bar at the top centre.
class TranslucentPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TranslucentPanel(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
};
