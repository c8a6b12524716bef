#pragma once
// The inlay card picture view: shows a picture at its own size from the top-left
// corner, or stretched to the view (keeping its proportions when asked).

#include <QImage>
#include <QPixmap>
#include <QWidget>

class PictureView final : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    void clear() { setPicture(QImage()); }
    const QImage& picture() const { return m_picture; }
    bool stretch() const { return m_stretch; }
    bool proportional() const { return m_proportional; }
    void setStretch(bool on);
    void setProportional(bool on);
    // Where the picture lands in the view.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // the picture at its last drawn size
    bool m_stretch = true;
    bool m_proportional = true;
};
