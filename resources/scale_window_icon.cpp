// Writes the copies the window icon is served from: the picture fitted into
// each box by the smooth scaling Qt's icons use, saved beside it as
// <name>-<box>.png, so that each equals what Qt would make of the picture.
// Built and run by draw_pictures.py: scale_window_icon PICTURE BOX...

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PICTURE BOX...\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Scaled as QIcon scales: from the premultiplied pixmap form, smooth.
    const QImage picture = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: not an image\n", argv[1]);
        return 1;
    }
    const QFileInfo info(path);
    for (int i = 2; i < argc; ++i) {
        const int box = QString(argv[i]).toInt();
        if (box <= 0 || box >= picture.width() || box >= picture.height()) {
            std::fprintf(stderr, "%s: not a box smaller than the picture\n", argv[i]);
            return 1;
        }
        const QSize size = picture.size().scaled(box, box, Qt::KeepAspectRatio);
        const QImage copy = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString out = info.dir().filePath(QString("%1-%2.png").arg(info.completeBaseName()).arg(box));
        // PNG keeps straight alpha; read back and premultiplied again it gives
        // the same pixels.
        if (!copy.save(out, "PNG", 0)
            || QImage(out).convertToFormat(QImage::Format_ARGB32_Premultiplied) != copy) {
            std::fprintf(stderr, "%s: not written exactly\n", qPrintable(out));
            return 1;
        }
    }
    return 0;
}
