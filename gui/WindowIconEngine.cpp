/*
 * Serves an icon from one large picture and from scaled-down copies lying beside it, reading only
 * image headers until a pixmap is needed. The constructor records the picture's size and collects
 * the sibling "<base>-*.png" files whose size is exactly the picture fitted into that size,
 * smallest first. A pixmap request fits the asked size to the picture, picks a copy or the
 * picture, decodes it once and caches it, then scales it. An unreadable picture makes the engine
 * null and every request empty.
 */
#include "WindowIconEngine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

int area(const QSize &size)
{
    return size.width() * size.height();
}

} // namespace

WindowIconEngine::WindowIconEngine(const QString &pictureName)
{
    // The reader tries the image suffixes on a name without one, as QIcon does.
    QImageReader reader(pictureName);
    // Only the header is read here. An invalid size (no such file, or an unreadable header) leaves
    // no copies, and the engine answers as null.
    picture.size = reader.size();
    picture.name = reader.fileName(); // with the suffix it was found under
    if (!picture.size.isValid())
        return;

    // ":name.png" would have neither a directory nor a plain base name.
    QString path = picture.name;
    // Example: ":icon.png" becomes ":/icon.png", which gives the directory ":/" and the prefix
    // "icon-".
    if (path.startsWith(':') && !path.startsWith(":/"))
        path.insert(1, '/');
    const QFileInfo info(path);
    const QString prefix = info.completeBaseName() + '-';
    const QDir dir = info.dir();
    for (const QString &file : dir.entryList({prefix + "*.png"}, QDir::Files)) {
        const QString name = dir.filePath(file);
        const QSize size = QImageReader(name).size();
        // A copy is the picture fitted to a smaller box; anything else is not ours.
        if (size.isValid() && fitted(size) == size && size != picture.size)
            copies.push_back({name, size, QPixmap()});
    }
    // Sorting smallest first lets normalPixmap take the first copy that qualifies.
    std::sort(copies.begin(), copies.end(),
              [](const Image &a, const Image &b) { return area(a.size) < area(b.size); });
}

// Example: for a 1024x768 picture, 32x32 gives 32x24 and 2048x2048 gives 1024x768. A 64x64 file
// beside it fits to 64x48, so the constructor drops it.
QSize WindowIconEngine::fitted(const QSize &size) const
{
    QSize result = picture.size;
    if (result.width() > size.width() || result.height() > size.height())
        result.scale(size, Qt::KeepAspectRatio);
    return result;
}

QSize WindowIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return picture.size.isValid() ? fitted(size) : QSize();
}

const QPixmap &WindowIconEngine::decoded(Image &image)
{
    // A file that fails to decode stays null and is tried again on the next call.
    if (image.pixmap.isNull())
        image.pixmap = QPixmap::fromImage(QImage(image.name));
    return image.pixmap;
}

QPixmap WindowIconEngine::normalPixmap(const QSize &target)
{
    // The copy of that size, else the smallest copy twice as large scaled down
    // (closer ones lose too much), else the picture itself.
    Image *source = &picture;
    // With copies 16x12, 32x24 and 128x96, a 32x24 target takes the 32x24 copy as it is, and a
    // 40x30 target takes 128x96 scaled down.
    for (Image &copy : copies) {
        if (copy.size == target
            || (copy.size.width() >= 2 * target.width() && copy.size.height() >= 2 * target.height())) {
            source = &copy;
            break;
        }
    }
    const QPixmap &pixmap = decoded(*source);
    if (pixmap.isNull() || pixmap.size() == target)
        return pixmap;
    return pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap WindowIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    const QSize target = fitted(size);
    if (!picture.size.isValid() || target.isEmpty())
        return QPixmap();
    QPixmap result = normalPixmap(target);
    // Only a QApplication has a style; elsewhere the other modes get the normal pixmap.
    if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QStyleOption option(0);
        option.palette = QGuiApplication::palette();
        result = QApplication::style()->generatedIconPixmap(mode, result, &option);
    }
    return result;
}

void WindowIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
                             QIcon::State state)
{
    // The request is in device pixels: a 16x16 rect at ratio 2 gets a 32x32 pixmap.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

QList<QSize> WindowIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) const
{
    QList<QSize> sizes;
    if (mode != QIcon::Normal || state != QIcon::Off || !picture.size.isValid())
        return sizes;
    for (const Image &copy : copies)
        sizes.append(copy.size);
    // With no copies, the picture's own size is offered.
    if (sizes.isEmpty())
        sizes.append(picture.size);
    return sizes;
}

QString WindowIconEngine::key() const
{
    return QStringLiteral("WindowIconEngine");
}

QIconEngine *WindowIconEngine::clone() const
{
    return new WindowIconEngine(*this);
}

void WindowIconEngine::virtual_hook(int id, void *data)
{
    if (id == QIconEngine::IsNullHook)
        *static_cast<bool *>(data) = !picture.size.isValid();
    else
        QIconEngine::virtual_hook(id, data);
}
