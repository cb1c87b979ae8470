#pragma once

#include <QIconEngine>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <vector>

// The window icon: a large picture, served from smaller copies of it.
// Qt's own engine decodes the whole picture as soon as the icon is made, and
// under X11 the whole of it then goes to the display server as the window's
// icon; together that cost more than the rest of the start-up. This engine
// reads only image headers until a size is asked for, serves the sizes a
// window system asks for from copies stored beside the picture
// ("<picture>-<box>.png", scaled to fit a box of that many pixels by the same
// smooth scaling, see resources/draw_pictures.py), and decodes the picture
// itself only for a size larger than every copy. It offers the display the
// copies' sizes, never the picture's.
class WindowIconEngine : public QIconEngine
{
public:
    // pictureName: a resource name as QIcon takes it, with or without suffix.
    explicit WindowIconEngine(const QString &pictureName);

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode = QIcon::Normal,
                                QIcon::State state = QIcon::Off) const override;
    QString key() const override;
    QIconEngine *clone() const override;
    void virtual_hook(int id, void *data) override;

private:
    struct Image
    {
        QString name;
        QSize size;
        QPixmap pixmap; // decoded on first use
    };

    // The picture fitted into the size, never enlarged: what Qt's engine gives.
    QSize fitted(const QSize &size) const;
    const QPixmap &decoded(Image &image);
    QPixmap normalPixmap(const QSize &target);

    Image picture;
    std::vector<Image> copies; // smallest first
};
