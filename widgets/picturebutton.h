#pragma once

#include "widgets/artwork.h"

#include <QAbstractButton>

// A picture button: a drawn glyph on a rounded face, its text in a small badge at the bottom.
class PictureButton : public QAbstractButton
{
    Q_OBJECT

public:
    PictureButton(const QString &text, Artwork::Glyph glyph, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Artwork::Glyph m_glyph;
    bool m_hover = false;
};
