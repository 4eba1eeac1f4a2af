#pragma once
// Pictures a broken or hostile service might send as icons, made small: an ICO whose directory
// says 16 x 16 while it holds a PNG of 5,790 x 5,790; a 16 x 16 PNG with compressed text
// chunks that inflate to 8 MB each; a progressive JPEG of 1,024 x 1,024 with one small scan
// repeated until the file is about 4 MiB; a 1 x 1 PNG whose image data runs on with deflated
// zeros. Each is made in a fraction of a second.
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <vector>

namespace CraftedIcons {

inline void Chunk(QByteArray& png, const char* type, const QByteArray& data) {
  char length[4];
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
  png.append(length, 4);
  const QByteArray body = QByteArray(type, 4) + data;
  png += body;
  char crc[4];
  qToBigEndian<quint32>(
      static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()))),
      crc);
  png.append(crc, 4);
}

// Bits of a deflate stream, the first in each byte's least significant bit.
class Bits {
 public:
  // A value of the header, its least significant bit first.
  void Value(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1);
  }
  // A Huffman code, its most significant bit first.
  void Code(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  QByteArray& Bytes() { return fBytes; }

 private:
  void Bit(uint32_t bit) {
    if (fUsed == 0) fBytes.push_back('\0');
    if (bit) fBytes.back() = static_cast<char>(fBytes.back() | (1 << fUsed));
    fUsed = (fUsed + 1) % 8;
  }
  QByteArray fBytes;
  int fUsed = 0;
};

// A zlib stream of count (at least 1) zero bytes, in one block of its own codes: a literal
// zero, then copies of 258 bytes at a distance of 1 (2 bits each), the rest as literals.
inline QByteArray DeflatedZeros(uint64_t count) {
  Bits bits;
  bits.Value(1, 1);   // the last block
  bits.Value(2, 2);   // of its own codes
  bits.Value(29, 5);  // 286 literal and length codes
  bits.Value(1, 5);   // 2 distance codes
  bits.Value(14, 4);  // 18 lengths of the code-length code, in their order:
  constexpr std::array<int, 18> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
  for (const int symbol : order) bits.Value(symbol == 18 ? 1 : symbol == 1 || symbol == 2 ? 2 : 0, 3);
  // Code-length code: 18 (a run of zeros) "0", 1 "10", 2 "11".
  const auto zeros = [&](int run) {
    bits.Code(0, 1);
    bits.Value(static_cast<uint32_t>(run - 11), 7);
  };
  bits.Code(3, 2);  // literal 0: 2 bits
  zeros(138);
  zeros(117);       // literals 1-255: none
  bits.Code(3, 2);  // end of block: 2 bits
  zeros(28);        // lengths 257-284: none
  bits.Code(2, 2);  // length 258: 1 bit
  bits.Code(2, 2);  // distances 1 and 2: 1 bit each
  bits.Code(2, 2);
  // Literal/length code: 285 "0", literal 0 "10", end "11"; distance 1 "0".
  bits.Code(2, 2);
  uint64_t left = count - 1;
  for (; left >= 258; left -= 258) bits.Code(0, 2);
  for (; left > 0; --left) bits.Code(2, 2);
  bits.Code(3, 2);
  const uint32_t adler = static_cast<uint32_t>(count % 65521) << 16 | 1;
  QByteArray stream("\x78\x01", 2);
  stream += bits.Bytes();
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<char>(adler >> shift));
  return stream;
}

inline QByteArray PngHeader(quint32 width, quint32 height, char colourType) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(width, header.data());
  qToBigEndian<quint32>(height, header.data() + 4);
  header[8] = 8;
  header[9] = colourType;
  Chunk(png, "IHDR", header);
  return png;
}

// A grey PNG of width x height pixels whose image data is deflated zeros: rows of zeros (filter
// none, black), and then extra zeros past the last row.
inline QByteArray ZerosPng(quint32 width, quint32 height, uint64_t extra = 0) {
  QByteArray png = PngHeader(width, height, 0);
  Chunk(png, "IDAT", DeflatedZeros(uint64_t(height) * (1 + width) + extra));
  Chunk(png, "IEND", QByteArray());
  return png;
}

// An ICO whose only entry says 16 x 16 and holds a PNG of 5,790 x 5,790 (about 33 MB of grey
// pixels decoded).
inline const QByteArray& LyingIco() {
  static const QByteArray made = [] {
    const QByteArray png = ZerosPng(5790, 5790);
    QByteArray ico("\0\0\1\0\1\0", 6);
    char entry[16] = {16, 16, 0, 0, 1, 0, 32, 0};
    qToLittleEndian<quint32>(static_cast<quint32>(png.size()), entry + 8);
    qToLittleEndian<quint32>(22, entry + 12);
    ico.append(entry, 16);
    return ico + png;
  }();
  return made;
}

// A 16 x 16 PNG with chunks zTXt chunks before its image data, each text 8 MB of zeros
// deflated (about 8 KB): 400 of them, 3.2 GB of text in a file of 3.3 MB, by default.
inline QByteArray TextChunksPng(int chunks = 400) {
  QByteArray png = PngHeader(16, 16, 0);
  const QByteArray text = QByteArray("Comment\0\0", 9) + DeflatedZeros(8 << 20);
  for (int i = 0; i < chunks; ++i) Chunk(png, "zTXt", text);
  Chunk(png, "IDAT", DeflatedZeros(16 * 17));
  Chunk(png, "IEND", QByteArray());
  return png;
}

// A 1 x 1 PNG whose image data goes on with about 4 GB of zeros deflated (about 4 MB).
inline const QByteArray& RunningOnPng() {
  static const QByteArray made = ZerosPng(1, 1, uint64_t(4000) << 20);
  return made;
}

// A progressive grey JPEG of 1,024 x 1,024 whose smallest scan is repeated until the file is
// about bytes long (Qt's writer makes the scans, the repeats are spliced in before the last):
// a valid picture whose decoding costs processor time in proportion to its length.
inline QByteArray ManyScansJpeg(qsizetype bytes) {
  {
    QImage image(1024, 1024, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray jpeg;
    {
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "jpeg");
      writer.setProgressiveScanWrite(true);
      writer.write(image);
    }
    // The scans: from each start-of-scan marker to the next marker that is no restart.
    std::vector<std::pair<qsizetype, qsizetype>> scans;  // start, length
    qsizetype at = 2;
    while (at + 4 <= jpeg.size()) {
      const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
      if (marker == 0xD9) break;
      const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
      if (marker != 0xDA) {
        at += 2 + length;
        continue;
      }
      qsizetype end = at + 2 + length;
      while (end + 1 < jpeg.size() && !(static_cast<uint8_t>(jpeg[end]) == 0xFF && jpeg[end + 1] != 0 &&
                                        (static_cast<uint8_t>(jpeg[end + 1]) < 0xD0 || static_cast<uint8_t>(jpeg[end + 1]) > 0xD7)))
        ++end;
      scans.push_back({at, end - at});
      at = end;
    }
    if (scans.size() < 2) return QByteArray();
    auto smallest = scans.begin() + 1;  // after the first (the DC scan every other needs)
    for (auto it = scans.begin() + 1; it != scans.end(); ++it)
      if (it->second < smallest->second) smallest = it;
    const QByteArray scan = jpeg.mid(smallest->first, smallest->second);
    const qsizetype last = scans.back().first;
    QByteArray crafted = jpeg.left(last);
    const qsizetype room = bytes - 1024 - jpeg.size();
    crafted.reserve(jpeg.size() + room);
    for (qsizetype added = 0; added + scan.size() <= room; added += scan.size()) crafted += scan;
    crafted += jpeg.mid(last);
    return crafted;
  }
}

// Such a JPEG of about 4 MiB.
inline const QByteArray& ManyScansJpeg() {
  static const QByteArray made = ManyScansJpeg(4 << 20);
  return made;
}

}  // namespace CraftedIcons
