#pragma once
// Test helpers for icons: PNG files of any dimensions that cost little to make and to send
// (one opaque colour, its rows filtered to zeros, compressed as runs: a 20,000 x 20,000
// picture, 1.6 GB decoded, is a file of about 1.5 MB), and a PNG of noise that barely
// compresses (its bytes are its pixels); a JPEG of one colour.
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

#include <map>
#include <utility>

#include "AMIconCache.h"
#include "CraftedIcons.h"
#include "VelmQtPath.h"

namespace IconTest {

// What a folder takes, counted as the icon cache's bound counts it (hidden files too).
inline qint64 FolderCharge(const VelmQtPath& folder) {
  qint64 total = 0;
  for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
    total += AMIconCache::charge(file.size());
  return total;
}

inline void AppendChunk(QByteArray& png, const char* type, const QByteArray& data) { CraftedIcons::Chunk(png, type, data); }

// A JPEG of width x height pixels of one colour.
inline QByteArray SolidJpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// A PNG of width x height opaque pixels of one colour, 8 bits a channel (RGBA). Made once
// per size.
inline const QByteArray& SolidPng(int width, int height) {
  static std::map<std::pair<int, int>, QByteArray> made;
  QByteArray& png = made[{width, height}];
  if (!png.isEmpty()) return png;
  png = QByteArray("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(width), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(height), header.data() + 4);
  header[8] = 8;  // bits a channel
  header[9] = 6;  // RGBA
  AppendChunk(png, "IHDR", header);
  // The first row filtered by the pixel before (its first pixel, then zeros), every other
  // by the row above (zeros).
  QByteArray first(1 + 4 * width, '\0');
  first[0] = 1;
  first[1] = char(200);
  first[2] = char(30);
  first[3] = char(30);
  first[4] = char(255);
  QByteArray other(1 + 4 * width, '\0');
  other[0] = 2;
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, 15, 9, Z_RLE);
  QByteArray data;
  char out[1 << 16];
  const auto feed = [&](const QByteArray& row, int flush) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
    stream.avail_in = static_cast<uInt>(row.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      data.append(out, static_cast<qsizetype>(sizeof out - stream.avail_out));
    } while (stream.avail_out == 0);
  };
  for (int y = 0; y < height; ++y) feed(y == 0 ? first : other, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  deflateEnd(&stream);
  AppendChunk(png, "IDAT", data);
  AppendChunk(png, "IEND", QByteArray());
  return png;
}

inline const QByteArray& SolidPng(int side) { return SolidPng(side, side); }

// A PNG of side x side pixels of noise (RGBA): about 4 x side x side bytes.
inline QByteArray NoisePng(int side, quint32 seed = 1) {
  QImage image(side, side, QImage::Format_ARGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < side; ++y) {
    auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
    for (int x = 0; x < side; ++x) line[x] = random.generate();
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace IconTest
