#pragma once
// A PNG of 16 bits a channel (RGBA), side x side pixels of a smooth gradient: an ordinary
// picture of a few KB that Qt reads as 8 bytes a pixel (8 MiB at 1,024 x 1,024) and whose
// conversion and scaling it would share among a thread per processor.
#include <zlib.h>

#include <QByteArray>
#include <QtEndian>

#include "CraftedIcons.h"

namespace DeepIcons {

inline QByteArray DeepPng(int side) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(side), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(side), header.data() + 4);
  header[8] = 16;  // bits a channel
  header[9] = 6;   // RGBA
  CraftedIcons::Chunk(png, "IHDR", header);
  // The first row by differences from the pixel before (a gradient), every other the same
  // as the row above.
  QByteArray rows;
  rows.reserve((1 + 8 * qsizetype(side)) * side);
  for (int y = 0; y < side; ++y) {
    rows += static_cast<char>(y == 0 ? 1 : 2);
    QByteArray row(8 * side, '\0');
    if (y == 0) {
      const unsigned char first[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xff, 0xff};
      for (int i = 0; i < 8; ++i) row[i] = static_cast<char>(first[i]);
      for (int x = 1; x < side; ++x) {
        row[8 * x + 1] = 1;
        row[8 * x + 3] = 2;
        row[8 * x + 5] = 3;
      }
    }
    rows += row;
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  QByteArray data(static_cast<qsizetype>(size), '\0');
  compress2(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
            static_cast<uLong>(rows.size()), 9);
  data.resize(static_cast<qsizetype>(size));
  CraftedIcons::Chunk(png, "IDAT", data);
  CraftedIcons::Chunk(png, "IEND", QByteArray());
  return png;
}

}  // namespace DeepIcons
