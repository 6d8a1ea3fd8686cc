/*
 * Loads pictures off the interface thread and draws them fitted into a rectangle.
 * loadPictureInBackground fixes the decoder on the calling thread and runs it on the global thread
 * pool. Through whenFinished it hands the result, or a null image on failure, to done. A
 * function-local static holds the replaceable decoder, and an empty one falls back to an upright
 * decode at twice the box.
 */
#include "ui/picture_loader.h"

#include "platform/image_codec.h"
#include "platform/worker_queue.h"

#include <QThreadPool>

#include <utility>

namespace oravel {

namespace {

QImage decodePicture(const QString& path, QSize box) {
    // A box of 200x150 asks for at most about 400x300.
    return readUprightImage(path, box * 2);
}

PictureDecoder& installedDecoder() {
    static PictureDecoder decoder;
    return decoder;
}

} // namespace

void loadPictureInBackground(const QString& path, QSize box, QObject* context,
                             std::function<void(const QImage&)> done) {
    // Read here, on the interface thread, so that a test's decoder is the one of the moment.
    PictureDecoder decode = installedDecoder() ? installedDecoder() : PictureDecoder(&decodePicture);
    // The decoder is captured by value, so replacing it later does not change jobs already queued.
    // The error's message is ignored.
    whenFinished(context,
                 queueOnPool(*QThreadPool::globalInstance(),
                             [decode = std::move(decode), path, box] { return decode(path, box); }),
                 done, [done](const QString&) { done(QImage()); });
}

void setPictureDecoderForTesting(PictureDecoder decoder) {
    installedDecoder() = std::move(decoder);
}

void drawPicture(QPainter& painter, const QRectF& area, const QImage& image, PictureFit fit) {
    // A 400x200 image in a 100x100 area becomes 100x50 when whole, or 200x100 when covering,
    // centred and clipped.
    const QSizeF scaled = QSizeF(image.size())
                              .scaled(area.size(), fit == PictureFit::cover ? Qt::KeepAspectRatioByExpanding
                                                                            : Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
                        scaled.width(), scaled.height());
    // save and restore keep the clip and render hint from reaching later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(area, Qt::IntersectClip);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace oravel
