/*
 * Draws a picture at its own size or scaled to the rectangle from pictureRect, keeping the scaled
 * pixmap between paints.
 */
#include "spectrum/forms/pictureview.h"

#include <QPainter>

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inlay_Image"));
    setMinimumSize(32, 32);
}

void PictureView::setPicture(const QImage& picture) {
    m_picture = picture;
    // paintEvent checks the cache by size alone, so without this a new picture with the same
    // target size would show the old one.
    m_scaled = QPixmap();
    update();
}

void PictureView::setStretch(bool on) {
    m_stretch = on;
    update();
}

void PictureView::setProportional(bool on) {
    m_proportional = on;
    update();
}

QRect PictureView::pictureRect() const {
    if (m_picture.isNull())
        return {};
    if (!m_stretch)
        return QRect(QPoint(0, 0), m_picture.size());
    if (!m_proportional)
        return rect();
    // A 400x200 picture in a 200x200 view is fitted to 200x100 and placed at (0, 50).
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull())
        return;
    const QRect target = pictureRect();
    // At its own size the picture needs no scaling and bypasses the cache.
    if (target.size() == m_picture.size()) {
        painter.drawImage(target.topLeft(), m_picture);
        return;
    }
    // Scaling a large scan is slow: do it once per size.
    if (m_scaled.size() != target.size())
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(target.topLeft(), m_scaled);
}
