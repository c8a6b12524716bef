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

    void SetPicture(const QImage& picture);
    void Clear() { SetPicture(QImage()); }
    const QImage& Picture() const { return m_picture; }
    bool Stretch() const { return m_stretch; }
    bool Proportional() const { return m_proportional; }
    void SetStretch(bool on);
    void SetProportional(bool on);
    // Where the picture lands in the view.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // the picture at its last drawn size
    bool m_stretch = true;
    bool m_proportional = true;
};
