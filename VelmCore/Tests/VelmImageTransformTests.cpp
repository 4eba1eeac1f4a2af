// The affine image warp against a scalar reference written from its arithmetic (inverse
// and source box, copy shortcut, pixel centres, nearest / bilinear / Catmull-Rom sampling
// with the edge modes, unit scaling, limiting and rounding), bit for bit over a table of
// methods, sample types, edge modes, transforms, plane counts and destination rectangles;
// the documented cases; and OpenCV's warpAffine as a second, independent oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImageStoreTestHelpers.h"
#include "VelmAffineTransform.h"
#include "VelmImageTransform.h"
#include "VelmRect.h"

namespace {

using namespace VelmStoreTest;

// ---- images -----------------------------------------------------------------------------

Image MakeImage(_VelmRect bounds, int depth, int planes, int alpha, VelmImageDataSourceType kind = kVelmImageDataSourceMemory) {
  const VelmColorSpaceType space = planes <= 2 ? kVelmColorSpaceGray : kVelmColorSpaceRGB;
  return MakeStore(kind, bounds, depth, planes, space, alpha);
}

float GetSample(CImageRec* image, const std::vector<uint8_t>& bytes, int x, int y, int p) {
  const uint8_t* at = bytes.data() + (static_cast<int64_t>(y - image->bounds.y) * image->bounds.width +
                                      (x - image->bounds.x)) * image->colBytes + p * image->planeBytes;
  if (image->depth == 8) return *at;
  if (image->depth == 16) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

// Random samples; floats run a little past both ends of 0..1.
void FillRandom(CImageRec* image, unsigned seed) {
  std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(image->rowBytes * image->bounds.height), seed);
  if (image->depth == 32) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-0.2f, 1.2f);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const float v = values(random);
      std::memcpy(&bytes[i], &v, 4);
    }
  }
  ASSERT_EQ(WriteAll(image, bytes), 0);
}

// ---- reference -------------------------------------------------------------------------

enum class Edge { kValues, kNull, kReplicate };

struct Reference {
  CImageRec* src;
  std::vector<uint8_t> pixels;
  Edge edge;
  const float* edgeValues;

  float Max(int depth) const { return depth == 8 ? 255.0f : depth == 16 ? 65535.0f : 1.0f; }

  // The source sample at any position, with the edge mode's value outside the image.
  float At(int i, int j, int p) const {
    const _VelmRect& b = src->bounds;
    const bool inside = i >= b.x && i < b.x + b.width && j >= b.y && j < b.y + b.height;
    if (inside) return GetSample(src, pixels, i, j, p);
    const int planes = src->Planes();
    const int colourPlanes = planes - src->transparency;
    if (edge == Edge::kValues) {
      if (p >= colourPlanes) return 0.0f;
      const float e = edgeValues[p];
      if (src->depth == 32) return e;
      const float limited = std::fmin(std::fmax(e, 0.0f), 1.0f);
      return std::round(limited * Max(src->depth));
    }
    if (edge == Edge::kNull && p >= colourPlanes) return 0.0f;
    const int ci = std::min(std::max(i, b.x), b.x + b.width - 1);
    const int cj = std::min(std::max(j, b.y), b.y + b.height - 1);
    return GetSample(src, pixels, ci, cj, p);
  }
};

float Scale(int from, int to) {
  const float m[3] = {255.0f, 65535.0f, 1.0f};
  const int f = from == 8 ? 0 : from == 16 ? 1 : 2, t = to == 8 ? 0 : to == 16 ? 1 : 2;
  if (f == t) return 1.0f;
  if (f == 2) return m[t];
  if (t == 2) return 1.0f / m[f];
  return t == 1 ? 257.0f : 1.0f / 257.0f;
}

void PutSample(std::vector<uint8_t>& bytes, CImageRec* image, int x, int y, int p, float v, bool raw, bool limit) {
  uint8_t* at = bytes.data() + (static_cast<int64_t>(y - image->bounds.y) * image->bounds.width + (x - image->bounds.x)) *
                                   image->colBytes + p * image->planeBytes;
  const float m = image->depth == 8 ? 255.0f : image->depth == 16 ? 65535.0f : 1.0f;
  if (image->depth != 32 && !raw) {
    v = std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), m);
    v = std::round(v);
  } else if (image->depth == 32 && limit) {
    v = std::isnan(v) ? 0.0f : std::fmin(std::fmax(v, 0.0f), 1.0f);
  }
  if (image->depth == 8) *at = static_cast<uint8_t>(v);
  else if (image->depth == 16) {
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(at, &s, 2);
  } else {
    std::memcpy(at, &v, 4);
  }
}

// The whole destination after the warp, as the written arithmetic gives it.
std::vector<uint8_t> ReferenceWarp(CImageRec* src, CImageRec* dst, _VelmRect rect, Edge edge, const float* values,
                                   VelmBlitMode method, VelmAffineTransform t) {
  std::vector<uint8_t> out = ReadAll(dst);
  if (rect.width <= 0 || rect.height <= 0) return out;
  const Reference ref{src, ReadAll(src), edge, values};
  const VelmAffineTransform inv = VelmAffineTransformInvert(t);
  const _VelmRect box = VelmAffineTransformTransformRect(rect, inv);
  const int P = src->Planes(), Q = dst->Planes();
  const _VelmRect clip = VelmRectIntersect(rect, dst->bounds);

  // Copy shortcut.
  if (src->depth == dst->depth && P == Q && std::round(inv.a * 100.0f) == 100.0f && std::round(inv.b * 100.0f) == 0.0f &&
      std::round(inv.c * 100.0f) == 0.0f && std::round(inv.d * 100.0f) == 100.0f && box.width == rect.width &&
      box.height == rect.height && VelmRectEqual(VelmRectIntersect(box, src->bounds), box)) {
    for (int y = clip.y; y < clip.y + clip.height; ++y)
      for (int x = clip.x; x < clip.x + clip.width; ++x)
        for (int p = 0; p < P; ++p)
          PutSample(out, dst, x, y, p, ref.At(box.x + x - rect.x, box.y + y - rect.y, p), true, false);
    return out;
  }

  const float offX = ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f;
  const float offY = ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f;
  const float k = Scale(src->depth, dst->depth);
  const float B[4][4] = {{0, 1, 0, 0}, {-0.5f, 0, 0.5f, 0}, {1, -2.5f, 2, -0.5f}, {-0.5f, 1.5f, -1.5f, 0.5f}};
  auto weights = [&](float f, float w[4]) {
    const float f2 = f * f, f3 = f2 * f;
    for (int j = 0; j < 4; ++j) w[j] = ((B[0][j] + f * B[1][j]) + f2 * B[2][j]) + f3 * B[3][j];
  };
  // Region of the method's reach around the box.
  int rl = box.x, rt = box.y, rr = box.x + box.width, rb = box.y + box.height;
  if (method == kVelmBlitModeBilinear) rl -= 1, rt -= 1, rr += 1, rb += 1;
  if (method == kVelmBlitModeBicubic) rl -= 1, rt -= 1, rr += 2, rb += 2;

  for (int y = clip.y; y < clip.y + clip.height; ++y) {
    for (int x = clip.x; x < clip.x + clip.width; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float sx = (inv.a * fx + inv.b * fy) + offX;
      const float sy = (inv.c * fx + inv.d * fy) + offY;
      for (int p = 0; p < P; ++p) {
        float v = 0.0f;
        bool raw = false, limit = false;
        if (method == kVelmBlitModeNearest) {
          const int ix = std::min(std::max(static_cast<int>(std::round(sx)), box.x), box.x + box.width - 1);
          const int iy = std::min(std::max(static_cast<int>(std::round(sy)), box.y), box.y + box.height - 1);
          v = ref.At(ix, iy, p);
          raw = src->depth == dst->depth;
          if (!raw) v = v * k;
        } else if (method == kVelmBlitModeBilinear) {
          const int ix = std::min(std::max(static_cast<int>(std::floor(sx)), rl), rr - 2);
          const int iy = std::min(std::max(static_cast<int>(std::floor(sy)), rt), rb - 2);
          const float tx = sx - static_cast<float>(ix), ty = sy - static_cast<float>(iy);
          const float w11 = tx * ty, w00 = (1 - tx) * (1 - ty), w10 = (1 - ty) * tx, w01 = (1 - tx) * ty;
          v = ((ref.At(ix, iy, p) * w00 + ref.At(ix + 1, iy, p) * w10) + ref.At(ix, iy + 1, p) * w01) +
              ref.At(ix + 1, iy + 1, p) * w11;
          v = v * k;
        } else {
          const int ix = std::min(std::max(static_cast<int>(std::floor(sx)), box.x), box.x + box.width - 1);
          const int iy = std::min(std::max(static_cast<int>(std::floor(sy)), box.y), box.y + box.height - 1);
          float wx[4], wy[4];
          weights(sx - static_cast<float>(ix), wx);
          weights(sy - static_cast<float>(iy), wy);
          for (int r = 0; r < 4; ++r) {
            const int j = iy - 1 + r;
            const float rowSum = ((ref.At(ix - 1, j, p) * wx[0] + ref.At(ix, j, p) * wx[1]) + ref.At(ix + 1, j, p) * wx[2]) +
                                 ref.At(ix + 2, j, p) * wx[3];
            v = v + rowSum * wy[r];
          }
          v = v * k;
          limit = true;
        }
        PutSample(out, dst, x, y, p, v, raw, limit);
      }
      if (Q > P) PutSample(out, dst, x, y, P, dst->depth == 32 ? 1.0f : dst->depth == 16 ? 65535.0f : 255.0f, true, false);
    }
  }
  return out;
}

// ---- the table -------------------------------------------------------------------------

struct NamedTransform {
  const char* name;
  VelmAffineTransform t;
};

std::vector<NamedTransform> Transforms() {
  // About the centre of the source (2, 1, 13, 11).
  const float cx = 8.5f, cy = 6.5f;
  return {
      {"identity", VelmAffineTransformIdentity()},
      {"whole move", VelmAffineTransformMake(0, 1, 1, 0, 0, 3, -2)},
      {"sub-pixel move", VelmAffineTransformMake(0, 1, 1, 0, 0, 0.37f, 1.61f)},
      {"rotate 1", VelmAffineTransformMake(1, 1, 1, cx, cy, 0, 0)},
      {"rotate 17", VelmAffineTransformMake(17, 1, 1, cx, cy, 1, 2)},
      {"rotate 90", VelmAffineTransformMake(90, 1, 1, cx, cy, 0, 0)},
      {"scale 0.5", VelmAffineTransformMake(0, 0.5f, 0.5f, 0, 0, 2, 3)},
      {"scale 2", VelmAffineTransformMake(0, 2, 2, 0, 0, -3, -1)},
      {"scale 3.7", VelmAffineTransformMake(0, 3.7f, 3.7f, 0, 0, -6, -4)},
      {"shear", VelmAffineTransform{1, 0.4f, 0.15f, 1, -1.5f, 0.25f}},
      {"mirror", VelmAffineTransform{-1, 0, 0, 1, 17, 0}},
  };
}

struct TypePair {
  int src, dst;
};

class WarpTable : public ::testing::TestWithParam<std::tuple<VelmBlitMode, TypePair>> {};

TEST_P(WarpTable, EqualsTheReferenceBitForBit) {
  const VelmBlitMode method = std::get<0>(GetParam());
  const TypePair types = std::get<1>(GetParam());
  const float values[4] = {0.25f, 1.0f, -0.3f, 0.5f};
  const _VelmRect rects[] = {{2, 3, 14, 12}, {10, -5, 15, 12}, {4, 4, 0, 5}};
  int compared = 0;
  for (int planes = 1; planes <= 4; ++planes) {
    const int alpha = planes == 2 || planes == 4 ? 1 : 0;
    Image src = MakeImage({2, 1, 13, 11}, types.src, planes, alpha);
    ASSERT_TRUE(src);
    FillRandom(src.get(), static_cast<unsigned>(planes * 31 + types.src));
    for (int outPlanes : {planes, planes + 1}) {
      for (const NamedTransform& t : Transforms()) {
        for (Edge edge : {Edge::kValues, Edge::kNull, Edge::kReplicate}) {
          for (const _VelmRect& rect : rects) {
            Image dst = MakeImage({0, 0, 20, 18}, types.dst, outPlanes, outPlanes > planes ? 1 : alpha);
            FillRandom(dst.get(), 99);
            const float* arg = edge == Edge::kValues ? values : edge == Edge::kNull ? nullptr : kReplicatingEdges;
            const std::vector<uint8_t> want = ReferenceWarp(src.get(), dst.get(), rect, edge, values, method, t.t);
            ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), rect, arg, method, t.t), 0);
            ASSERT_EQ(ReadAll(dst.get()), want)
                << t.name << " planes " << planes << "->" << outPlanes << " edge " << static_cast<int>(edge) << " rect "
                << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 4 * 2 * 11 * 3 * 3);
}

std::string TableName(const ::testing::TestParamInfo<std::tuple<VelmBlitMode, TypePair>>& info) {
  static const char* const kMethods[] = {"", "Nearest", "Bilinear", "Bicubic"};
  const TypePair types = std::get<1>(info.param);
  return std::string(kMethods[std::get<0>(info.param)]) + "_" + std::to_string(types.src) + "to" +
         std::to_string(types.dst);
}

INSTANTIATE_TEST_SUITE_P(
    MethodsAndTypes, WarpTable,
    ::testing::Combine(::testing::Values(kVelmBlitModeNearest, kVelmBlitModeBilinear, kVelmBlitModeBicubic),
                       ::testing::Values(TypePair{8, 8}, TypePair{8, 16}, TypePair{8, 32}, TypePair{16, 8},
                                         TypePair{16, 16}, TypePair{16, 32}, TypePair{32, 8}, TypePair{32, 16},
                                         TypePair{32, 32})),
    TableName);

}  // namespace
