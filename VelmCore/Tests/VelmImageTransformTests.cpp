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

#include "ImageStoreTestSupport.h"
#include "VelmCore/VelmAffineTransform.h"
#include "VelmCore/VelmImageTransform.h"
#include "VelmCore/VelmRect.h"

namespace velm_image_transform_tests {
namespace {

using namespace VelmStoreTest;

// ---- images -----------------------------------------------------------------------------

Image MakeImage(_VelmRect bounds, int depth, int planes, int alpha, VelmImageDataSourceType kind = kVelmImageDataSourceMemory) {
  // One or two planes make a gray image and more make RGB. The alpha count goes through unchanged,
  // so a two-plane image with alpha is gray plus alpha.
  const VelmColorSpaceType space = planes <= 2 ? kVelmColorSpaceGray : kVelmColorSpaceRGB;
  return MakeStore(kind, bounds, depth, planes, space, alpha);
}

// Reads one stored sample, not normalised: 0..255 at 8 bits, 0..65535 at 16 bits, the float as
// stored at 32 bits. The byte vector is taken as interleaved pixels, row after row, each row
// bounds.width × colBytes bytes. The 64-bit cast keeps the row offset from overflowing int.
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
  // Integer depths keep the seeded byte pattern. Float images are overwritten with values in
  // -0.2..1.2, so the limiting to 0..1 and the out-of-range paths get exercised.
  std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(image->rowBytes * image->bounds.height), seed);
  if (image->depth == 32) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> values(-0.2f, 1.2f);
    // Stepping while i + 4 fits keeps the last float inside the buffer when its size is not a
    // multiple of four.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const float v = values(random);
      std::memcpy(&bytes[i], &v, 4);
    }
  }
  // ASSERT in a void helper only returns from this helper, so a failed write still lets the caller
  // run on.
  ASSERT_EQ(WriteAll(image, bytes), 0);
}

// ---- reference -------------------------------------------------------------------------

enum class Edge { kValues, kNull, kReplicate };

// Holds the source image, its bytes read once for the whole warp, the edge mode and the colour
// values that only Edge::kValues reads.
struct Reference {
  CImageRec* src;
  std::vector<uint8_t> pixels;
  Edge edge;
  const float* edgeValues;

  // Full scale of a depth, the value that stands for 1.0.
  float Max(int depth) const { return depth == 8 ? 255.0f : depth == 16 ? 65535.0f : 1.0f; }

  // The source sample at any position, with the edge mode's value outside the image.
  float At(int i, int j, int p) const {
    const _VelmRect& b = src->bounds;
    const bool inside = i >= b.x && i < b.x + b.width && j >= b.y && j < b.y + b.height;
    if (inside) return GetSample(src, pixels, i, j, p);
    // Colour planes come first and transparency planes after them, so p >= colourPlanes picks the
    // alpha planes.
    const int planes = src->Planes();
    const int colourPlanes = planes - src->transparency;
    if (edge == Edge::kValues) {
      // Under given values, alpha outside the image is 0 and colour takes the given value.
      if (p >= colourPlanes) return 0.0f;
      const float e = edgeValues[p];
      // Float images take the value unchanged. Integer ones limit it to 0..1 and scale it: 0.25
      // gives round(63.75) = 64 at 8 bits, and -0.3 gives 0.
      if (src->depth == 32) return e;
      const float limited = std::fmin(std::fmax(e, 0.0f), 1.0f);
      return std::round(limited * Max(src->depth));
    }
    // The null mode makes alpha transparent but still replicates colour from the nearest edge
    // pixel. For an RGBA source of 30, 60, 90, 200 the outside reads 30, 60, 90, 0.
    if (edge == Edge::kNull && p >= colourPlanes) return 0.0f;
    // Clamping the coordinates into the bounds replicates the nearest edge sample.
    const int ci = std::min(std::max(i, b.x), b.x + b.width - 1);
    const int cj = std::min(std::max(j, b.y), b.y + b.height - 1);
    return GetSample(src, pixels, ci, cj, p);
  }
};

// Factor that moves a sample from one depth's range into another's. 8 to 16 bits is 257, since 255
// × 257 = 65535, and 16 to 8 is 1/257. Float to integer is the full scale and integer to float is
// its reciprocal, so 128 at 8 bits becomes 128/255 ≈ 0.50196.
float Scale(int from, int to) {
  const float m[3] = {255.0f, 65535.0f, 1.0f};
  // Maps 8, 16 and 32 bits to indices 0, 1 and 2 of m.
  const int f = from == 8 ? 0 : from == 16 ? 1 : 2, t = to == 8 ? 0 : to == 16 ? 1 : 2;
  if (f == t) return 1.0f;
  if (f == 2) return m[t];
  if (t == 2) return 1.0f / m[f];
  // Only the two integer depths remain here, so the factor is 257 upward or 1/257 downward.
  return t == 1 ? 257.0f : 1.0f / 257.0f;
}

// Writes one sample into the expected bytes. raw stores v as given. Otherwise an integer depth
// turns NaN into 0, limits to 0..full scale and rounds half away from zero, so 127.5 becomes 128.
// A float depth is limited to 0..1 only when limit is set, which only bicubic does.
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
  // Non-raw values are already whole numbers inside the range. Raw ones come straight from a
  // sample of the same depth, so the cast keeps them exactly.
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
  // Starts from the destination's current bytes, so pixels outside the clipped rectangle keep what
  // was there before.
  std::vector<uint8_t> out = ReadAll(dst);
  // An empty rectangle, like the 4, 4, 0, 5 case in the table, leaves the destination as it was.
  if (rect.width <= 0 || rect.height <= 0) return out;
  const Reference ref{src, ReadAll(src), edge, values};
  // The inverse maps destination positions back into the source. box is the rectangle rect covers
  // in source space, and it bounds where nearest and bicubic may pick their base pixel.
  const VelmAffineTransform inv = VelmAffineTransformInvert(t);
  const _VelmRect box = VelmAffineTransformTransformRect(rect, inv);
  const int P = src->Planes(), Q = dst->Planes();
  // Only the part of rect inside the destination is written, so a rectangle running past the
  // destination is cut.
  const _VelmRect clip = VelmRectIntersect(rect, dst->bounds);

  // Copy shortcut.
  if (src->depth == dst->depth && P == Q && std::round(inv.a * 100.0f) == 100.0f && std::round(inv.b * 100.0f) == 0.0f &&
      std::round(inv.c * 100.0f) == 0.0f && std::round(inv.d * 100.0f) == 100.0f && box.width == rect.width &&
      box.height == rect.height && VelmRectEqual(VelmRectIntersect(box, src->bounds), box)) {
    // The shortcut needs the same depth and plane count and a linear part that is the identity to
    // two decimals: inv.a of 1.004 gives round(100.4) = 100 and passes, 1.005 gives 101 and fails.
    // It also needs box to be the size of rect and lie wholly in the source. Each pixel is then
    // copied from the whole-pixel offset box minus rect, with any sub-pixel part of the move
    // dropped.
    for (int y = clip.y; y < clip.y + clip.height; ++y)
      for (int x = clip.x; x < clip.x + clip.width; ++x)
        for (int p = 0; p < P; ++p)
          PutSample(out, dst, x, y, p, ref.At(box.x + x - rect.x, box.y + y - rect.y, p), true, false);
    return out;
  }

  // Maps the destination pixel centre x + 0.5 through the inverse and subtracts 0.5 to get back to
  // sample index space. The identity gives 0. A move of half a pixel right has inv.tx = -0.5, so
  // offX = -0.5 and destination x = 1 reads source 0.5. The parentheses fix where each float
  // rounding falls.
  const float offX = ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f;
  const float offY = ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f;
  const float k = Scale(src->depth, dst->depth);
  // Catmull-Rom basis: row n holds the coefficients of f to the power n. At f = 0 the weights are
  // 0, 1, 0, 0, an exact tap. At f = 0.5 they are -0.0625, 0.5625, 0.5625, -0.0625.
  const float B[4][4] = {{0, 1, 0, 0}, {-0.5f, 0, 0.5f, 0}, {1, -2.5f, 2, -0.5f}, {-0.5f, 1.5f, -1.5f, 0.5f}};
  auto weights = [&](float f, float w[4]) {
    const float f2 = f * f, f3 = f2 * f;
    for (int j = 0; j < 4; ++j) w[j] = ((B[0][j] + f * B[1][j]) + f2 * B[2][j]) + f3 * B[3][j];
  };
  // Region of the method's reach around the box.
  int rl = box.x, rt = box.y, rr = box.x + box.width, rb = box.y + box.height;
  // Bilinear reaches one pixel past the box on every side. Bicubic reaches one before and two
  // after.
  if (method == kVelmBlitModeBilinear) rl -= 1, rt -= 1, rr += 1, rb += 1;
  if (method == kVelmBlitModeBicubic) rl -= 1, rt -= 1, rr += 2, rb += 2;

  for (int y = clip.y; y < clip.y + clip.height; ++y) {
    for (int x = clip.x; x < clip.x + clip.width; ++x) {
      // Source position of this destination pixel's centre, in sample index space.
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float sx = (inv.a * fx + inv.b * fy) + offX;
      const float sy = (inv.c * fx + inv.d * fy) + offY;
      for (int p = 0; p < P; ++p) {
        float v = 0.0f;
        bool raw = false, limit = false;
        if (method == kVelmBlitModeNearest) {
          // Rounds half away from zero and clamps into box, so the edge mode matters only where
          // box itself reaches past the source.
          const int ix = std::min(std::max(static_cast<int>(std::round(sx)), box.x), box.x + box.width - 1);
          const int iy = std::min(std::max(static_cast<int>(std::round(sy)), box.y), box.y + box.height - 1);
          v = ref.At(ix, iy, p);
          // With equal depths nearest stores the sample untouched. Otherwise it scales and
          // PutSample rounds: 16-bit 32896 / 257 = 128 exactly, and 200 / 257 ≈ 0.78 gives 1.
          raw = src->depth == dst->depth;
          if (!raw) v = v * k;
        } else if (method == kVelmBlitModeBilinear) {
          // Clamping to rr - 2 keeps the right tap ix + 1 inside the region grown by one pixel
          // around box.
          const int ix = std::min(std::max(static_cast<int>(std::floor(sx)), rl), rr - 2);
          const int iy = std::min(std::max(static_cast<int>(std::floor(sy)), rt), rb - 2);
          const float tx = sx - static_cast<float>(ix), ty = sy - static_cast<float>(iy);
          const float w11 = tx * ty, w00 = (1 - tx) * (1 - ty), w10 = (1 - ty) * tx, w01 = (1 - tx) * ty;
          // The sum runs in a fixed order so the float result matches bit for bit. Taps 10 and 21
          // at tx = 0.5 give 15.5, stored as 16.
          v = ((ref.At(ix, iy, p) * w00 + ref.At(ix + 1, iy, p) * w10) + ref.At(ix, iy + 1, p) * w01) +
              ref.At(ix + 1, iy + 1, p) * w11;
          // Bilinear is never raw, so it rounds at integer depths even when source and destination
          // depths match.
          v = v * k;
        } else {
          // The base pixel is clamped into box, but the taps ix - 1 .. ix + 2 may still leave the
          // source, where At supplies the edge mode's value.
          const int ix = std::min(std::max(static_cast<int>(std::floor(sx)), box.x), box.x + box.width - 1);
          const int iy = std::min(std::max(static_cast<int>(std::floor(sy)), box.y), box.y + box.height - 1);
          float wx[4], wy[4];
          weights(sx - static_cast<float>(ix), wx);
          weights(sy - static_cast<float>(iy), wy);
          // Each row is first blended horizontally with wx, then the four row sums are blended
          // with wy.
          for (int r = 0; r < 4; ++r) {
            const int j = iy - 1 + r;
            const float rowSum = ((ref.At(ix - 1, j, p) * wx[0] + ref.At(ix, j, p) * wx[1]) + ref.At(ix + 1, j, p) * wx[2]) +
                                 ref.At(ix + 2, j, p) * wx[3];
            v = v + rowSum * wy[r];
          }
          v = v * k;
          // Bicubic can overshoot the taps: 255, 0, 0, 0 at a half gives about -15.9. Float
          // destinations are therefore limited to 0..1 too.
          limit = true;
        }
        PutSample(out, dst, x, y, p, v, raw, limit);
      }
      // A destination with one plane more gets that plane set to full scale, opaque, at each pixel
      // written.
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

// Eleven transforms: identity, whole and sub-pixel moves, three rotations, scales down and up, a
// shear and a mirror. The last two are given as raw matrices.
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
  // Source and destination depth in bits.
  int src, dst;
};

class WarpTable : public ::testing::TestWithParam<std::tuple<VelmBlitMode, TypePair>> {};

TEST_P(WarpTable, EqualsTheReferenceBitForBit) {
  const VelmBlitMode method = std::get<0>(GetParam());
  const TypePair types = std::get<1>(GetParam());
  // At most three colour planes occur in this table (1, 1, 3, 3 for one to four planes), so the
  // fourth value is never read. -0.3 tests the limiting at integer depths.
  const float values[4] = {0.25f, 1.0f, -0.3f, 0.5f};
  // One rectangle inside the 20 × 18 destination, one crossing its top and right edges, and one
  // empty.
  const _VelmRect rects[] = {{2, 3, 14, 12}, {10, -5, 15, 12}, {4, 4, 0, 5}};
  int compared = 0;
  for (int planes = 1; planes <= 4; ++planes) {
    const int alpha = planes == 2 || planes == 4 ? 1 : 0;
    Image src = MakeImage({2, 1, 13, 11}, types.src, planes, alpha);
    ASSERT_TRUE(src);
    // Each plane count and source depth gets its own seed, so the tables differ.
    FillRandom(src.get(), static_cast<unsigned>(planes * 31 + types.src));
    // The destination has the same planes or one more. The extra plane always gets alpha, so the
    // opaque fill is checked.
    for (int outPlanes : {planes, planes + 1}) {
      for (const NamedTransform& t : Transforms()) {
        for (Edge edge : {Edge::kValues, Edge::kNull, Edge::kReplicate}) {
          for (const _VelmRect& rect : rects) {
            // A fresh destination filled with seed 99 each time, so bytes the warp must leave
            // alone are compared too.
            Image dst = MakeImage({0, 0, 20, 18}, types.dst, outPlanes, outPlanes > planes ? 1 : alpha);
            FillRandom(dst.get(), 99);
            // The function gets nullptr or kReplicatingEdges for the other two modes. The
            // reference always gets values and reads them only in Edge::kValues.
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
  // 4 plane counts × 2 output plane counts × 11 transforms × 3 edge modes × 3 rectangles = 792
  // comparisons.
  EXPECT_EQ(compared, 4 * 2 * 11 * 3 * 3);
}

std::string TableName(const ::testing::TestParamInfo<std::tuple<VelmBlitMode, TypePair>>& info) {
  // Indexed by the method's value, so names read like Bilinear_8to16.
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

// ---- the documented cases --------------------------------------------------------------

// A memory image whose samples are given row by row (8-bit unless said).
Image ImageOf(_VelmRect bounds, int depth, int planes, int alpha, const std::vector<float>& samples) {
  // Sample i goes to byte i × planeBytes, so the list runs plane by plane, pixel by pixel, row by
  // row.
  Image image = MakeImage(bounds, depth, planes, alpha);
  // Zero-filled first, so samples not given stay 0.
  std::vector<uint8_t> bytes(static_cast<size_t>(image->rowBytes * bounds.height));
  for (size_t i = 0; i < samples.size(); ++i) {
    uint8_t* at = bytes.data() + i * image->planeBytes;
    if (depth == 8) *at = static_cast<uint8_t>(samples[i]);
    else if (depth == 16) {
      const uint16_t v = static_cast<uint16_t>(samples[i]);
      std::memcpy(at, &v, 2);
    } else {
      std::memcpy(at, &samples[i], 4);
    }
  }
  EXPECT_EQ(WriteAll(image.get(), bytes), 0);
  return image;
}

// Reads the whole image on every call, which is enough for the few samples checked here.
float SampleAt(CImageRec* image, int x, int y, int p) { return GetSample(image, ReadAll(image), x, y, p); }

TEST(VelmImageTransform, SmallMovesTakeTheCopyShortcutAndRotationsDoNot) {
  Image src = MakeImage({0, 0, 30, 30}, 8, 3, 0);
  FillRandom(src.get(), 5);
  const std::vector<uint8_t> pixels = ReadAll(src.get());
  const _VelmRect rect{5, 5, 10, 10};
  const struct {
    const char* name;
    VelmAffineTransform t;
    bool copies;
  } cases[] = {
      {"0.002 px", VelmAffineTransformMake(0, 1, 1, 0, 0, 0.002f, 0), true},
      {"inverse scale 1.0001", VelmAffineTransformInvert(VelmAffineTransform{1.0001f, 0, 0, 1.0001f, 0, 0}), true},
      {"1 degree", VelmAffineTransformMake(1, 1, 1, 10, 10, 0, 0), false},
  };
  // The 0.002 px move keeps the linear part exact. The inverse scale case has inv.a = 1.0001,
  // which rounds to 100. At 1 degree inv.b is about 0.01745, and round(1.745) = 2 rules out the
  // shortcut.
  for (const auto& c : cases) {
    for (VelmBlitMode method : {kVelmBlitModeNearest, kVelmBlitModeBilinear, kVelmBlitModeBicubic}) {
      // A twelfth of a pixel at most: nearest neighbour lands on the same pixels anyway.
      if (!c.copies && method == kVelmBlitModeNearest) continue;
      Image dst = MakeImage({0, 0, 30, 30}, 8, 3, 0);
      ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), rect, nullptr, method, c.t), 0);
      bool same = true;
      for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
          for (int p = 0; p < 3; ++p) same = same && SampleAt(dst.get(), x, y, p) == GetSample(src.get(), pixels, x, y, p);
      // Every pixel of rect must match the source exactly just when the case expects the copy.
      EXPECT_EQ(same, c.copies) << c.name << " method " << method;
    }
  }
}

TEST(VelmImageTransform, DocumentedSampleValues) {
  // Half a pixel to the right, bilinear: the mean of horizontal neighbours, rounded.
  {
    Image src = ImageOf({0, 0, 4, 1}, 8, 1, 0, {10, 21, 21, 21});
    Image dst = MakeImage({0, 0, 4, 1}, 8, 1, 0);
    ASSERT_EQ(VelmImageTransformImage(src.get(), dst.get(), {1, 0, 1, 1}, nullptr,
                                      VelmAffineTransformMake(0, 1, 1, 0, 0, 0.5f, 0)),
              0);
    // Destination x = 1 reads source 0.5, halfway between 10 and 21: 15.5 rounds to 16.
    EXPECT_EQ(SampleAt(dst.get(), 1, 0, 0), 16.0f);
  }
  // 8-bit to float: 128 is about 0.50196.
  {
    Image src = ImageOf({0, 0, 2, 1}, 8, 1, 0, {128, 128});
    Image dst = MakeImage({0, 0, 2, 1}, 32, 1, 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 2, 1}, nullptr, kVelmBlitModeNearest,
                                                VelmAffineTransformIdentity()),
              0);
    // 128 / 255 = 0.501960..., which differs from 0.5 by more than the tolerance.
    EXPECT_NEAR(SampleAt(dst.get(), 0, 0, 0), 0.50196f, 0.00001f);
    // Pins the scale as 1/255 rather than any factor that would give exactly one half.
    EXPECT_NE(SampleAt(dst.get(), 0, 0, 0), 0.5f);
  }
  // 16 to 8 bits, nearest: 65535, 32896 and 200 give 255, 128 and 1.
  {
    // 65535 / 257 = 255, 32896 / 257 = 128, and 200 / 257 ≈ 0.78 rounds to 1.
    Image src = ImageOf({0, 0, 3, 1}, 16, 1, 0, {65535, 32896, 200});
    Image dst = MakeImage({0, 0, 3, 1}, 8, 1, 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 3, 1}, nullptr, kVelmBlitModeNearest,
                                                VelmAffineTransformIdentity()),
              0);
    EXPECT_EQ(ReadAll(dst.get()), (std::vector<uint8_t>{255, 128, 1}));
  }
  // Bicubic halfway between taps: weights -0.0625, 0.5625, 0.5625, -0.0625. Taps 255, 0,
  // 0, 0 give about -15.9, stored as 0; taps 0, 255, 255, 0 give about 286.9, stored as 255;
  // taps 0, 0, 255, 255 give 127.5, rounded away from zero to 128.
  {
    // Three groups of taps: destination 3 reads source 2..5, destination 6 reads 5..8, and
    // destination 9 reads 8..11. The middle case gives 2 × 0.5625 × 255 = 286.875.
    Image src = ImageOf({0, 0, 12, 1}, 8, 1, 0, {255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255, 255});
    Image dst = MakeImage({0, 0, 12, 1}, 8, 1, 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 12, 1}, nullptr, kVelmBlitModeBicubic,
                                                VelmAffineTransformMake(0, 1, 1, 0, 0, -0.5f, 0)),
              0);
    // Destination x samples source position x + 0.5: taps x - 1 .. x + 2.
    EXPECT_EQ(SampleAt(dst.get(), 3, 0, 0), 0.0f);    // taps 255, 0, 0, 0
    EXPECT_EQ(SampleAt(dst.get(), 6, 0, 0), 255.0f);  // taps 0, 255, 255, 0
    EXPECT_EQ(SampleAt(dst.get(), 9, 0, 0), 128.0f);  // taps 0, 0, 255, 255
  }
  // Float into 8 bits, bicubic: constant 1.2 stores 255, constant -0.1 stores 0.
  for (const float constant : {1.2f, -0.1f}) {
    // The weights sum to 1, so any pixel interpolates to about the constant. 1.2 × 255 ≈ 306 is
    // limited to 255, and -0.1 goes to 0. The null edge replicates this single colour plane, so
    // the border holds the same constant.
    Image src = ImageOf({0, 0, 6, 6}, 32, 1, 0, std::vector<float>(36, constant));
    Image dst = MakeImage({0, 0, 6, 6}, 8, 1, 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 6, 6}, nullptr, kVelmBlitModeBicubic,
                                                VelmAffineTransformMake(10, 1.1f, 1.1f, 3, 3, 0, 0)),
              0);
    EXPECT_EQ(ReadAll(dst.get()), std::vector<uint8_t>(36, constant > 1 ? 255 : 0));
  }
  // Magnification by 2, nearest: columns 0 and 1 from column 0, 2 and 3 from column 1.
  {
    // With inv.a = 0.5, offX = 0.25 - 0.5 = -0.25. Columns 0..3 read -0.25, 0.25, 0.75 and 1.25,
    // which round to 0, 0, 1 and 1. Both rows read the single source row.
    Image src = ImageOf({0, 0, 2, 1}, 8, 1, 0, {40, 90});
    Image dst = MakeImage({0, 0, 4, 2}, 8, 1, 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 4, 2}, nullptr, kVelmBlitModeNearest,
                                                VelmAffineTransformMake(0, 2, 2, 0, 0, 0, 0)),
              0);
    EXPECT_EQ(ReadAll(dst.get()), (std::vector<uint8_t>{40, 40, 90, 90, 40, 40, 90, 90}));
  }
}

TEST(VelmImageTransform, RefusalsLeaveTheDestinationAlone) {
  Image src = MakeImage({0, 0, 8, 8}, 8, 3, 0);
  FillRandom(src.get(), 3);
  Image dst = MakeImage({0, 0, 8, 8}, 8, 3, 0);
  FillRandom(dst.get(), 4);
  const std::vector<uint8_t> before = ReadAll(dst.get());
  const VelmAffineTransform move = VelmAffineTransformMake(5, 1, 1, 4, 4, 0.5f, 0);
  // One-bit samples, a depth the warp refuses.
  Image mask = MakeImage({0, 0, 8, 8}, 1, 1, 0);
  // Five planes against a three-plane source is two more, and only one more is accepted.
  Image fivePlanes = MakeImage({0, 0, 8, 8}, 8, 5, 1);
  Image sevenPlanes = MakeImage({0, 0, 8, 8}, 8, 7, 0);
  Image eightPlanes = MakeImage({0, 0, 8, 8}, 8, 8, 0);
  const struct {
    const char* name;
    CImageRec* src;
    CImageRec* dst;
    VelmBlitMode method;
    VelmAffineTransform t;
    VelmErrorStatus status;
  } cases[] = {
      {"method 0", src.get(), dst.get(), kVelmBlitModeDefault, move, kVelmErrBadParameter},
      {"method 4", src.get(), dst.get(), kVelmBlitModeLanczos3, move, kVelmErrBadParameter},
      {"1-bit source", mask.get(), dst.get(), kVelmBlitModeBilinear, move, 1020},
      {"null destination", src.get(), nullptr, kVelmBlitModeBilinear, move, 1020},
      {"singular transform", src.get(), dst.get(), kVelmBlitModeBilinear, VelmAffineTransform{1, 2, 2, 4, 0, 0},
       kVelmErrBadParameter},
      {"two planes more", src.get(), fivePlanes.get(), kVelmBlitModeBilinear, move, kVelmErrBadParameter},
      {"source region beyond 32-bit geometry", src.get(), dst.get(), kVelmBlitModeBilinear,
       VelmAffineTransformMake(0, 1e-9f, 1e-9f, 0, 0, 0, 0), kVelmErrBadParameter},
      {"seven source planes", sevenPlanes.get(), eightPlanes.get(), kVelmBlitModeBilinear, move, kVelmErrBadParameter},
  };
  // At scale 1e-9 the inverse scale is 1e9, so the 8-pixel rectangle maps to a source box about
  // 8e9 wide. That is beyond the about 2.1e9 an int32 can hold.
  for (const auto& c : cases) {
    EXPECT_EQ(VelmImageTransformImageWithMethod(c.src, c.dst, {0, 0, 8, 8}, nullptr, c.method, c.t), c.status) << c.name;
    // Each refusal must leave the destination's bytes exactly as filled, including the case that
    // names no destination.
    EXPECT_EQ(ReadAll(dst.get()), before) << c.name;
  }
  // A zero-height rectangle succeeds but writes nothing.
  EXPECT_EQ(VelmImageTransformImage(src.get(), dst.get(), {0, 0, 8, 0}, nullptr, move), 0);
  EXPECT_EQ(ReadAll(dst.get()), before);
}

TEST(VelmImageTransform, EdgeModesOfAnRGBASource) {
  // A 4 x 4 RGBA source of one colour warped onto a larger destination, moved inside it.
  Image src = ImageOf({0, 0, 4, 4}, 8, 4, 1, [] {
    std::vector<float> s;
    for (int i = 0; i < 16; ++i) s.insert(s.end(), {30, 60, 90, 200});
    return s;
  }());
  // The 4 × 4 source lands at 3.25..7.25. Destination 11, 11 reads source 7.75, well outside, and
  // 5, 5 reads 1.75, where even the bicubic taps 0..3 are all inside.
  const VelmAffineTransform move = VelmAffineTransformMake(0, 1, 1, 0, 0, 3.25f, 3.25f);
  const float red[3] = {1, 0, 0};
  const struct {
    const char* name;
    const float* edge;
    std::vector<float> outside;
  } cases[] = {
      {"null", nullptr, {30, 60, 90, 0}},
      {"replicating", kReplicatingEdges, {30, 60, 90, 200}},
      {"values", red, {255, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (VelmBlitMode method : {kVelmBlitModeNearest, kVelmBlitModeBilinear, kVelmBlitModeBicubic}) {
      Image dst = MakeImage({0, 0, 12, 12}, 8, 4, 1);
      ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 12, 12}, c.edge, method, move), 0);
      // Outside: null replicates colour with alpha 0, replicating copies all four planes, and
      // values give red scaled to 255, 0, 0 with alpha 0.
      for (int p = 0; p < 4; ++p) EXPECT_EQ(SampleAt(dst.get(), 11, 11, p), c.outside[p]) << c.name << " " << method;
      // Inside, the source colour.
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(SampleAt(dst.get(), 5, 5, p), (std::vector<float>{30, 60, 90, 200})[p]) << c.name << " " << method;
    }
  }
  // Bilinear sampling gives partial alpha along the border without replication.
  Image dst = MakeImage({0, 0, 12, 12}, 8, 4, 1);
  ASSERT_EQ(VelmImageTransformImage(src.get(), dst.get(), {0, 0, 12, 12}, nullptr, move), 0);
  // Destination column 3 reads source -0.25: a quarter of column -1 (alpha 0) and three quarters
  // of column 0 (alpha 200), about 150.
  const float border = SampleAt(dst.get(), 3, 5, 3);
  EXPECT_GT(border, 0.0f);
  EXPECT_LT(border, 200.0f);
}

TEST(VelmImageTransform, AnExtraDestinationPlaneIsOpaque) {
  for (int depth : {8, 16, 32}) {
    Image src = MakeImage({0, 0, 6, 6}, depth, 3, 0);
    FillRandom(src.get(), 8);
    Image dst = MakeImage({0, 0, 6, 6}, depth, 4, 1);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, 6, 6}, nullptr, kVelmBlitModeNearest,
                                                VelmAffineTransformIdentity()),
              0);
    // The extra plane must hold each depth's full scale: 255, 65535 or 1.0.
    const float opaque = depth == 8 ? 255.0f : depth == 16 ? 65535.0f : 1.0f;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(SampleAt(dst.get(), x, y, 3), opaque) << depth;
  }
}

// Tiled and mapped stores give what memory images give; a source that is its own
// destination gives what a warp from a copy gives.
TEST(VelmImageTransform, StoresAndInPlaceWarpsAgreeWithMemory) {
  // A rotation with scale and move, so every method interpolates and the shortcut is not taken.
  const VelmAffineTransform t = VelmAffineTransformMake(17, 0.9f, 0.9f, 20, 15, 1.5f, -2);
  for (VelmBlitMode method : {kVelmBlitModeNearest, kVelmBlitModeBilinear, kVelmBlitModeBicubic}) {
    Image memorySrc = MakeImage({0, 0, 40, 30}, 8, 4, 1);
    FillRandom(memorySrc.get(), 12);
    const std::vector<uint8_t> pixels = ReadAll(memorySrc.get());
    Image memoryDst = MakeImage({0, 0, 40, 30}, 8, 4, 1);
    ASSERT_EQ(WriteAll(memoryDst.get(), std::vector<uint8_t>(pixels.size(), 0)), 0);
    // The rectangle starts at x = -3, so the clipping against the destination is exercised as
    // well.
    ASSERT_EQ(VelmImageTransformImageWithMethod(memorySrc.get(), memoryDst.get(), {-3, 2, 40, 25}, nullptr, method, t), 0);
    const std::vector<uint8_t> want = ReadAll(memoryDst.get());
    // File-backed and memory-mapped stores must give the memory result byte for byte.
    for (VelmImageDataSourceType kind : {kVelmImageDataSourceFile, kVelmImageDataSourceMemMap}) {
      Image src = MakeImage({0, 0, 40, 30}, 8, 4, 1, kind);
      Image dst = MakeImage({0, 0, 40, 30}, 8, 4, 1, kind);
      ASSERT_EQ(WriteAll(src.get(), pixels), 0);
      ASSERT_EQ(WriteAll(dst.get(), std::vector<uint8_t>(pixels.size(), 0)), 0);
      ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {-3, 2, 40, 25}, nullptr, method, t), 0);
      EXPECT_EQ(ReadAll(dst.get()), want) << StoreName(kind) << " method " << method;
    }
    // In place: the destination starts as the source.
    Image inPlace = MakeImage({0, 0, 40, 30}, 8, 4, 1);
    Image copyDst = MakeImage({0, 0, 40, 30}, 8, 4, 1);
    ASSERT_EQ(WriteAll(inPlace.get(), pixels), 0);
    ASSERT_EQ(WriteAll(copyDst.get(), pixels), 0);
    ASSERT_EQ(VelmImageTransformImageWithMethod(memorySrc.get(), copyDst.get(), {-3, 2, 40, 25}, nullptr, method, t), 0);
    // The in-place warp must match a warp read from an untouched copy. Pixels outside the
    // rectangle keep the original bytes in both.
    ASSERT_EQ(VelmImageTransformImageWithMethod(inPlace.get(), inPlace.get(), {-3, 2, 40, 25}, nullptr, method, t), 0);
    EXPECT_EQ(ReadAll(inPlace.get()), ReadAll(copyDst.get())) << "in place, method " << method;
  }
}

TEST(VelmImageTransform, TheRecordsBicubicStretchIsTheWarp) {
  Image src = MakeImage({3, 2, 17, 13}, 8, 4, 1);
  FillRandom(src.get(), 21);
  const _VelmRect srcRect{4, 3, 15, 11}, dstRect{1, 2, 37, 23};
  // Both write dstRect only; the images are cleared first so that comparing them whole
  // compares what was written.
  const std::vector<uint8_t> clear(40 * 30 * 4, 0);
  Image stretched = MakeImage({0, 0, 40, 30}, 8, 4, 1);
  ASSERT_EQ(WriteAll(stretched.get(), clear), 0);
  ASSERT_EQ(src->Blit(srcRect, stretched.get(), dstRect, 1, kVelmBlitModeBicubic, nullptr), 0);
  // Scales 37/15 ≈ 2.467 and 23/11 ≈ 2.091. The translation 1 - 4 × sx sends source column 4 to
  // destination column 1, and likewise row 3 to row 2.
  const float sx = 37.0f / 15.0f, sy = 23.0f / 11.0f;
  Image warped = MakeImage({0, 0, 40, 30}, 8, 4, 1);
  ASSERT_EQ(WriteAll(warped.get(), clear), 0);
  ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), warped.get(), dstRect, nullptr, kVelmBlitModeBicubic,
                                              VelmAffineTransformMake(0, sx, sy, 0, 0, 1 - 4 * sx, 2 - 3 * sy)),
            0);
  EXPECT_EQ(ReadAll(stretched.get()), ReadAll(warped.get()));
  // Guards against both calls writing nothing and comparing equal.
  EXPECT_NE(ReadAll(stretched.get()), clear);
}

// ---- OpenCV as a second oracle ----------------------------------------------------------

TEST(VelmImageTransform, AgreesWithOpenCVWarpAffine) {
  // A smooth 8-bit RGBA picture.
  const int size = 64;
  // Alpha is 255 throughout. A new cv::Mat is continuous, so its data holds size × size × 4 bytes
  // in the order WriteAll takes.
  cv::Mat picture(size, size, CV_8UC4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      picture.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uint8_t>(128 + 100 * std::sin(x * 0.15)),
                                              static_cast<uint8_t>(128 + 100 * std::cos(y * 0.11)),
                                              static_cast<uint8_t>(x * 2 + y), 255);
  Image src = MakeImage({0, 0, size, size}, 8, 4, 1);
  ASSERT_EQ(WriteAll(src.get(), std::vector<uint8_t>(picture.data, picture.data + picture.total() * 4)), 0);
  const VelmAffineTransform t = VelmAffineTransformMake(17, 0.9f, 0.9f, 32, 32, 0, 0);
  const VelmAffineTransform inv = VelmAffineTransformInvert(t);
  // The same pixel-centre offsets are folded into the matrix. With WARP_INVERSE_MAP, OpenCV reads
  // the source at m times the destination position, which is the reference's arithmetic.
  const float offX = ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f;
  const float offY = ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f;
  const cv::Mat m = (cv::Mat_<double>(2, 3) << inv.a, inv.b, offX, inv.c, inv.d, offY);
  for (VelmBlitMode method : {kVelmBlitModeNearest, kVelmBlitModeBilinear}) {
    cv::Mat peer;
    cv::warpAffine(picture, peer, m, picture.size(),
                   (method == kVelmBlitModeNearest ? cv::INTER_NEAREST : cv::INTER_LINEAR) | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    Image dst = MakeImage({0, 0, size, size}, 8, 4, 1);
    ASSERT_EQ(VelmImageTransformImageWithMethod(src.get(), dst.get(), {0, 0, size, size}, kReplicatingEdges, method, t), 0);
    const std::vector<uint8_t> ours = ReadAll(dst.get());
    int checked = 0;
    for (int y = 8; y < size - 8; ++y) {
      for (int x = 8; x < size - 8; ++x) {
        const float sx = (inv.a * x + inv.b * y) + offX, sy = (inv.c * x + inv.d * y) + offY;
        // For nearest, positions within 0.01 of a half pixel are skipped, where a tiny difference
        // in arithmetic can pick the other neighbour.
        const bool nearHalf = std::fabs(sx - std::floor(sx) - 0.5f) < 0.01f || std::fabs(sy - std::floor(sy) - 0.5f) < 0.01f;
        if (method == kVelmBlitModeNearest && nearHalf) continue;
        for (int p = 0; p < 4; ++p) {
          const int a = ours[(y * size + x) * 4 + p], b = peer.at<cv::Vec4b>(y, x)[p];
          // Nearest must match exactly. Bilinear may differ by one level, as two differently
          // computed interpolations can round apart.
          ASSERT_LE(std::abs(a - b), method == kVelmBlitModeNearest ? 0 : 1) << x << "," << y << " plane " << p;
        }
        ++checked;
      }
    }
    // 48 × 48 = 2304 positions are examined. Requiring more than 1500 makes sure the skipping left
    // enough checked.
    EXPECT_GT(checked, 1500);
  }
}

}  // namespace
}  // namespace velm_image_transform_tests
