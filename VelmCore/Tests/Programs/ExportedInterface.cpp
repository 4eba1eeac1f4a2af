// A caller of the core from outside: it links the shared library alone, so every class
// and function it uses has to be exported. It works with typed processing images, a
// region buffer over an image, a raw dump read back and a tile catalogue, and exits 0
// when every check holds (1 otherwise, with a line per failed check).
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Image/VelmDataType.h"
#include "Image/VelmGenImage.h"
#include "Image/VelmTypeImage.h"
#include "Image/VelmVolBuffer.h"
#include "Image/zRect.h"
#include "VelmCore/BaseTileColumnSet.h"
#include "VelmCore/VelmImage.h"

namespace {

int failures = 0;

void Check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "failed: %s\n", what);
  ++failures;
}

void Rectangles() {
  zRect roi(0, 0, 4, 6);
  Check(roi.ExpandedBy(2, 1) == zRect(-1, -2, 5, 8), "zRect::ExpandedBy");
  Check(roi.Intersection(zRect(2, 3, 9, 9)) == zRect(2, 3, 4, 6), "zRect::Intersection");
  Check(zRect(5, 0, 3, 10).IsEmpty(), "zRect normalises an inverted rectangle");
  Check(zRect(_VelmRect{10, 20, 30, 40}).get_VelmRect().width == 30, "zRect from and to _VelmRect");
  float low = 0, high = 0;
  VelmDefaultPixelValues(kVelmDataTypeInt32, low, high);
  Check(low == -2.0f && VelmDataTypeSizeOf(kVelmDataTypeUInt16) == 2, "data type ranges and sizes");
  Check(VelmDataTypeDecode("flt32") == kVelmDataTypeFlt32 && VelmDataTypeIsSigned(kVelmDataTypeInt16),
        "data type names and signedness");
}

// A uint8 image with margins, converted to float, dumped and read back.
void TypedImagesAndDump(const std::string& folder) {
  const zRect roi(0, 0, 4, 6);
  VelmTypeImage<unsigned char> bytes(3, roi, roi, 2, 1);
  Check(bytes.HasMemory() && bytes.DataType() == kVelmDataTypeUInt8, "typed image allocation");
  if (!bytes.HasMemory()) return;
  Check(bytes.ZeroTheMemory() == 0, "VelmGenImage::ZeroTheMemory");
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 6; ++column)
      for (int channel = 0; channel < 3; ++channel) bytes(row, column, channel) = row * 16 + column * 3 + channel;

  VelmTypeImage<float> floats(bytes, true);
  Check(floats.DataType() == kVelmDataTypeFlt32 && floats.HasSameMemoryDimensions(bytes), "deep conversion");
  bool same = floats.HasMemory();
  for (int row = -1; same && row < 5; ++row)
    for (int column = -2; column < 8; ++column)
      for (int channel = 0; channel < 3; ++channel)
        same = same && floats(row, column, channel) == static_cast<float>(bytes(row, column, channel));
  Check(same, "converted samples equal the source's");

  VelmGenImage shared(floats);
  Check(shared.buffer == floats.buffer && floats.buffer->refCount == 2, "copying a handle shares the buffer");

  const std::string base = folder + "/probe";
  Check(floats.write(base.c_str(), zRect(), false, false) == 0, "raw dump written");
  const std::string file = base + "_rgb_flt32_10x6x3.raw";
  Check(access(file.c_str(), R_OK) == 0, "raw dump named by type and memory region");
  VelmTypeImage<float> back;
  Check(back.read(file.c_str()) == 0, "raw dump read back");
  Check(back.Equals(floats) && back.buffer->roi == roi && back.buffer->marginX == 2 && back.buffer->marginY == 1,
        "read-back image equals the dumped one");
  VelmTypeImage<unsigned short> wrongType;
  Check(wrongType.read(file.c_str()) == 1005, "a dump of another type is refused");
  unlink(file.c_str());

  FILE* report = tmpfile();
  Check(report != nullptr && floats.buffer->report(report) == 0, "buffer report");
  if (report) fclose(report);
}

// A region buffer viewing a memory image: margins mirrored from inside, changes written back.
void RegionBuffer() {
  __VelmImage* image = nullptr;
  const int width = 6, height = 5, planes = 3;
  if (VelmImageCreateWithParams2({0, 0, width, height}, 8, planes, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemory,
                                 &image) != 0) {
    Check(false, "image created");
    return;
  }
  std::vector<uint8_t> pixels(width * height * planes);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i);
  Check(VelmImageWrite(image, {0, 0, width, height}, 0, -1, pixels.data(), 0) == 0, "image written");

  {
    VelmTypeImage<unsigned char> view(image, zRect(0, 0, 3, 4), 1, 1);
    Check(view.HasMemory() && view.Channels() == planes, "view of the image");
    if (view.HasMemory()) {
      Check(view(2, 3, 1) == pixels[(2 * width + 3) * planes + 1], "view samples are the image's");
      Check(view(-1, 2, 0) == view(1, 2, 0) && view(0, -1, 2) == view(0, 1, 2), "margins mirrored");
      view(1, 1, 0) = 250;
      Check(view.buffer->writeBuffer(image, zRect()) == 0, "buffer written back");
    }
  }
  uint8_t pixel[3] = {};
  Check(VelmImageRead(image, {1, 1, 1, 1}, 0, -1, pixel, 0) == 0 && pixel[0] == 250, "change reached the image");
  VelmImageRelease(image);
}

void TileSet() {
  BaseTileColumnSet* columns = new BaseTileColumnSet;
  Check(columns->addTile(0, 0, 1, 0, 0, 10, 20) != nullptr, "item added");
  Check(columns->addTile(1, 2, 2, 0, 0, 700, 1100) != nullptr, "item added in a second cell");
  Check(columns->addTile(0, 0, 1, 0, 0, 10, 20) == nullptr, "an equal item is refused");
  const _VelmRect bounds = columns->boundingRect();
  Check(bounds.x == 0 && bounds.y == 0 && bounds.width == 1536 && bounds.height == 1024, "bounding rectangle");
  bool found = false;
  const CFIndex index = columns->indexOfTileSet(1, 2, &found);
  Check(found && columns->cell(index)->tile(2, 0, 0, 700, 1100) != nullptr, "item found in its cell");
  Check(!columns->hasIncompleteColumns(), "no incomplete cell");
  columns->Release();
}

}  // namespace

int main() {
  const char* root = getenv("TMPDIR");
  std::string folder = std::string(root && *root ? root : "/tmp") + "/ExportedInterface.XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  Rectangles();
  TypedImagesAndDump(folder);
  RegionBuffer();
  TileSet();
  rmdir(folder.c_str());
  printf("%d failed checks\n", failures);
  return failures == 0 ? 0 : 1;
}
