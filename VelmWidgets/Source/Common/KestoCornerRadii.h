#pragma once
// Four corner radii of a rounded shape.
struct KestoCornerRadii {
  int topLeft = 0;
  int topRight = 0;
  int bottomLeft = 0;
  int bottomRight = 0;

  KestoCornerRadii() = default;
  explicit KestoCornerRadii(int all) : topLeft(all), topRight(all), bottomLeft(all), bottomRight(all) {}
  KestoCornerRadii(int tl, int tr, int bl, int br) : topLeft(tl), topRight(tr), bottomLeft(bl), bottomRight(br) {}

  bool operator==(const KestoCornerRadii&) const = default;
};
