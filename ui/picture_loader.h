#pragma once

// Pictures for the screen: decoded on a worker at about the size they are shown, never on the
// interface thread, and drawn centred in the room they have.
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

namespace oravel {

// Decodes the picture at `path` on a worker, upright and at most about twice `box` on each side
// (JPEG decoders scale while decoding, which is many times faster than decoding the whole picture
// and scaling it afterwards), and hands it to `done` on `context`'s thread: a null image when the
// file cannot be decoded. Nothing is called once `context` has gone.
void loadPictureInBackground(const QString& path, QSize box, QObject* context,
                             std::function<void(const QImage&)> done);

// Tests replace the decoding (to hold it back, say); an empty function restores it. Called on the
// worker.
using PictureDecoder = std::function<QImage(const QString& path, QSize box)>;
void setPictureDecoderForTesting(PictureDecoder decoder);

// Draws the image centred on the area, keeping its aspect ratio: whole (fitted), or covering the
// area and cut at its edges.
enum class PictureFit { whole, cover };
void drawPicture(QPainter& painter, const QRectF& area, const QImage& image,
                 PictureFit fit = PictureFit::whole);

} // namespace oravel
